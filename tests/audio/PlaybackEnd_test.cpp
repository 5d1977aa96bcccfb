// The playback-end tracker: reports from the render thread paired with the
// voices started on each source, in start order, once each.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "audio/Audio_PlaybackEnd.h"

namespace {

// The record a case expects: stopped is true when the voice was stopped or flushed, false when
// only the mixer's report ended it.
struct Expected {
    int32_t voice;
    bool stopped;
};

TEST(PlaybackEnd, ReportsPairWithTheVoicesOfTheirSource)
{
    struct Case {
        const char* name;
        std::function<void(PlaybackEndTracker&)> steps;
        std::vector<Expected> records;
    } cases[] = {
        {"stopped by the program, then reported by the mixer",
         [](PlaybackEndTracker& t) {
             t.VoiceStarted(7, 400001, 3);
             // The stop and the mixer's report together must yield one record, not two.
             t.VoiceStopped(7);
             const uint32_t ended[] = {7};
             t.SourcesEnded(ended, 1);
             t.Collect();
         },
         {{400001, true}}},
        {"two voices in turn on one source, each ending",
         [](PlaybackEndTracker& t) {
             t.VoiceStarted(7, 400001, 3);
             t.VoiceStarted(7, 400002, 4);
             // The first 7 ends 400001, the second 400002.
             const uint32_t ended[] = {7, 7, 7};
             t.SourcesEnded(ended, 3);  // the third report has no voice left
             t.Collect();
         },
         {{400001, false}, {400002, false}}},
        {"a report for a source without voices",
         [](PlaybackEndTracker& t) {
             const uint32_t ended[] = {9};
             t.SourcesEnded(ended, 1);
             t.Collect();
         },
         {}},
        {"collecting without reports",
         [](PlaybackEndTracker& t) {
             t.VoiceStarted(7, 400001, 3);
             // With no report the voice stays pending, so there is no record.
             t.Collect();
         },
         {}},
        {"a rebuilt pool ends every pending voice as stopped",
         [](PlaybackEndTracker& t) {
             // Source 9 starts first, yet its voice is expected last: the flushed records come by
             // source number, then by start order within a source.
             t.VoiceStarted(9, 400003, 1);
             t.VoiceStarted(2, 400001, 1);
             t.VoiceStarted(2, 400002, 1);
             // Nothing is pending after this, so the later report for source 2 adds no fourth
             // record.
             t.Flush();
             const uint32_t ended[] = {2};
             t.SourcesEnded(ended, 1);
             t.Collect();
         },
         {{400001, true}, {400002, true}, {400003, true}}},
    };
    for (const Case& c : cases) {
        // A fresh tracker for each case, since the case without reports leaves 400001 pending and
        // the next case's flush would output it.
        PlaybackEndTracker tracker;
        c.steps(tracker);
        EXPECT_EQ(tracker.OutputCount(), c.records.size()) << c.name;
        const std::vector<PlaybackEndRecord> out = tracker.TakeOutput();
        // A wrong count doesn't end the test, so both sizes bound the loop.
        for (size_t i = 0; i < out.size() && i < c.records.size(); ++i) {
            EXPECT_EQ(out[i].voiceId, c.records[i].voice) << c.name << " " << i;
            EXPECT_EQ(out[i].stopped, c.records[i].stopped) << c.name << " " << i;
        }
        EXPECT_EQ(tracker.OutputCount(), 0u) << c.name;
    }
}

}  // namespace
