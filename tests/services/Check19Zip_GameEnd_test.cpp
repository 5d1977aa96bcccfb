// zip_save and zip_unzip_async at game end, run by the runner on the
// off-screen driver with one job worker: the game ends while the sources
// still load, or while the building or extracting job waits on the worker,
// and the archive and the extracted files are still written.
#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/IBuffer.h"
#include "platform/JobManager.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;

// A job that holds the one worker until it is let go: the jobs queued behind
// it wait, so the game can end with them still to run.
struct Check19ZipGate {
    std::atomic<bool> running{false};
    std::atomic<bool> open{false};
    static void Hold(void* data)
    {
        auto* gate = static_cast<Check19ZipGate*>(data);
        gate->running.store(true);
        while (!gate->open.load()) std::this_thread::yield();
    }
};

struct Check19ZipGameEnd : RunnerRoomGameTest {
    JobManager* check19ZipJobsBefore = nullptr;
    Check19ZipGate gate;
    Check19ZipGameEnd() { projectName = "ZipEnd19"; }
    void SetUp() override
    {
        // One worker (three processors less two), started before the runner,
        // which keeps a job manager it finds.
        check19ZipJobsBefore = g_pJobManager;
        g_pJobManager = new JobManager();
        g_pJobManager->Init(3);
        g_pJobManager->StartWorkers();
        RunnerRoomGameTest::SetUp();
    }
    void TearDown() override
    {
        gate.open.store(true);
        RunnerRoomGameTest::TearDown();
        delete g_pJobManager;
        g_pJobManager = check19ZipJobsBefore;
    }
    void EndPass()
    {
        gate.open.store(true);
        Run_End();
        started = false;
    }
    // Steps once to start the requests' file work on the worker, then queues
    // the gate behind it and waits until the gate holds the worker: the file
    // work is done, and the next step delivers it.
    void StepAndHoldWorker()
    {
        Step(1);
        ASSERT_EQ(g_pJobManager->WorkerCount(), 1);
        ASSERT_GE(g_pJobManager->AddJob(Check19ZipGate::Hold, &gate, -1, nullptr, 0, false), 0);
        while (!gate.running.load()) std::this_thread::yield();
    }
    static double Check19Zip_Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double n = r.kind == VALUE_NUMBER ? r.val : -99;
        RValue_Release(&r);
        return n;
    }
    static void Check19Zip_SaveText(const char* file, const char* text)
    {
        const auto b = static_cast<int32_t>(Check19Zip_Call("buffer_create", {Num(0), Num(buffer_grow), Num(1)}));
        Check19Zip_Call("buffer_write", {Num(b), Num(buffer_text), Str(text)});
        Check19Zip_Call("buffer_save", {Num(b), Str(file)});
        Check19Zip_Call("buffer_delete", {Num(b)});
    }
    // zip_save of two sources written just before.
    static void Check19Zip_AskForArchive()
    {
        Check19Zip_SaveText("first.src", "the first source");
        Check19Zip_SaveText("second.src", "the second source");
        RValue zip = CallBuiltin("zip_create", {});
        // Each call releases its arguments: each gets a reference of its own.
        auto ref = [&zip] {
            RValue copy;
            RValue_CopyConstruct(&copy, &zip);
            return copy;
        };
        EXPECT_EQ(Check19Zip_Call("zip_add_file", {ref(), Str("one.txt"), Str("first.src")}), 0);
        EXPECT_EQ(Check19Zip_Call("zip_add_file", {ref(), Str("dir/two.txt"), Str("second.src")}), 0);
        EXPECT_GE(Check19Zip_Call("zip_save", {ref(), Str("out.zip")}), 0);
        RValue_Release(&zip);
    }
    std::string Check19Zip_File(const std::string& name) const
    {
        std::ifstream f(folder + "/save/" + name, std::ios::binary);
        if (!f) return "(missing)";
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // The entry's bytes in the archive of the save area, or "(missing)".
    std::string Check19Zip_Entry(const std::string& archive, const char* entry) const
    {
        zip_t* za = zip_open((folder + "/save/" + archive).c_str(), ZIP_RDONLY, nullptr);
        if (za == nullptr) return "(missing)";
        std::string bytes = "(missing)";
        if (zip_file_t* f = zip_fopen(za, entry, 0)) {
            bytes.clear();
            char chunk[256];
            zip_int64_t got;
            while ((got = zip_fread(f, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
            zip_fclose(f);
        }
        zip_discard(za);
        return bytes;
    }
    void ExpectArchive() const
    {
        EXPECT_EQ(Check19Zip_Entry("out.zip", "one.txt"), "the first source");
        EXPECT_EQ(Check19Zip_Entry("out.zip", "dir/two.txt"), "the second source");
    }
    // An archive of two entries in the save area, made here.
    void Check19Zip_WriteArchive() const
    {
        std::filesystem::create_directories(folder + "/save");
        zip_t* za = zip_open((folder + "/save/in.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
        ASSERT_NE(za, nullptr);
        static const char kOne[] = "unpacked one", kTwo[] = "unpacked two";
        zip_file_add(za, "one.txt", zip_source_buffer(za, kOne, sizeof kOne - 1, 0), 0);
        zip_file_add(za, "sub/two.txt", zip_source_buffer(za, kTwo, sizeof kTwo - 1, 0), 0);
        const int closed = zip_close(za);
        if (closed != 0) zip_discard(za);
        ASSERT_EQ(closed, 0);
    }
};

}  // namespace

// The sources' loads were dropped with the request list at game end, and the
// archive's own save is asked for only once they are in: no archive was
// written. It is now built from the sources at once and written.
TEST_F(Check19ZipGameEnd, ArchiveWhoseSourcesStillLoadIsWritten)
{
    Step(1);
    Check19Zip_AskForArchive();
    Check19Zip_Call("game_end", {});
    Step(1);
    EndPass();
    ExpectArchive();
}

TEST_F(Check19ZipGameEnd, ArchiveAskedAsTheWindowClosesIsWritten)
{
    Step(1);
    Check19Zip_AskForArchive();
    EndPass();
    ExpectArchive();
}

// The sources are in and the building job waits on the worker: its last step
// was a main-thread job, which no frame runs after the game's end.
TEST_F(Check19ZipGameEnd, ArchiveBuiltOnTheWorkerAtTheEndIsWritten)
{
    Step(1);
    Check19Zip_AskForArchive();
    StepAndHoldWorker();
    Step(1);  // the loads are delivered; the building job waits behind the gate
    EndPass();
    ExpectArchive();
}

// The archive is in and its extraction waits on the worker: the request's
// last step was a main-thread job that never ran again, and the request and
// its archive buffer were leaked with the files unwritten. The shut-down now
// waits for the job and writes what it extracted.
TEST_F(Check19ZipGameEnd, ExtractionOnTheWorkerAtTheEndIsWritten)
{
    Step(1);
    Check19Zip_WriteArchive();
    EXPECT_GE(Check19Zip_Call("zip_unzip_async", {Str("in.zip"), Str("out")}), 0);
    StepAndHoldWorker();
    Step(1);  // the archive is delivered; the extraction waits behind the gate
    EndPass();
    EXPECT_EQ(Check19Zip_File("out/one.txt"), "unpacked one");
    EXPECT_EQ(Check19Zip_File("out/sub/two.txt"), "unpacked two");
}
