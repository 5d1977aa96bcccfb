// This program links FFmpeg's encoders, which leave thread-local allocations:
// its leak check leaves thread-local storage out (tests/support/test_main.cpp).
extern "C" bool OstrelTest_LeakScanSkipsThreadLocals() { return true; }
