// Leak checking of the sprite tests leaves out thread-local storage: with the
// video decoder's libraries linked in, the checker stops on a stale dynamic
// TLS entry when a sprite loads on a job thread (see the suppressions file).
#if defined(OSTREL_SANITIZE)
extern "C" const char* __lsan_default_options()
{
    return "use_tls=0:suppressions=" OSTREL_SOURCE_DIR "/tests/support/lsan_tls.supp";
}
#endif
