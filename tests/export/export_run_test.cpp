// The export run over a render target that draws known pictures: image
// sequences read back pixel for pixel, movies checked with ffprobe and
// ffmpeg, and every way a run can end (Cancel, refused sizes and rates,
// files that cannot be made or written) restoring the editor.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <FreeImage.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "export/export_internal.h"
#include "export/movie_check.h"
#include "export_fixture.h"
#include "files/message_boxes.h"
#include "platform/platform.h"

namespace {

using namespace export_test;

// Drives whole export runs inside the test process. SetUp builds a small project in the program's
// global settings and project header and hands the run a target that draws known pictures; each
// test then changes those globals, starts a run, and reads back the report, the record of what the
// run asked of the editor, the target's counters and the files in its own folder. Record and
// target carry over between runs in one test, so counts are reset before a run that checks them.
// Failures at a chosen frame come from a sink that writes no file.
std::vector<uint8_t> readImage(const std::filesystem::path& file, int* w, int* h) {
    FIBITMAP* bmp = FreeImage_Load(FreeImage_GetFileType(file.c_str()), file.c_str());
    // An unreadable file gives an empty vector and leaves w and h alone, so callers that start
    // them at 0 fail their size check.
    if (!bmp) return {};
    *w = int(FreeImage_GetWidth(bmp)), *h = int(FreeImage_GetHeight(bmp));
    // Tightly packed, three bytes a pixel, top row first: the layout of expectedFrame, so whole
    // vectors can be compared.
    std::vector<uint8_t> out(size_t(*w) * *h * 3);
    for (int r = 0; r < *h; ++r)
        std::memcpy(&out[size_t(r) * *w * 3], FreeImage_GetScanLine(bmp, *h - 1 - r), size_t(*w) * 3);
    FreeImage_Unload(bmp);
    return out;
}

// The fixture owns the render target while the export code only holds a pointer to it, so that
// pointer has to be set after construction and taken back before the fixture goes.
class ExportRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        setExportWriterThread(true);
        // The test's name is part of the folder name, so the tests of this fixture do not see each
        // other's files.
        folder_ = scratchFolder("export_run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // 64 x 48 at 25 frames a second gives the three frames that the tests without a project of
        // their own count on.
        makeProject(64, 48, 25.0, 3);
        resetRun(25.0);
        setExportRenderTarget(&target_);
    }
    void TearDown() override {
        // Some tests end with the thread switched off; the switch is global and would otherwise
        // carry over past this fixture.
        setExportWriterThread(true);
        setExportRenderTarget(nullptr);
        std::filesystem::remove_all(folder_);
    }
    std::u16string path(const std::string& name) { return programPath(folder_ / name); }
    // The editor is back as it was after every kind of end.
    void expectEditorRestored() {
        EXPECT_EQ(sequenceRenderActive(), 0);
        EXPECT_EQ(exportRenderActive, 0);
        EXPECT_EQ(animationRenderBusy, 0);
        // Tab 1 is the one the run has to leave in place; the next two checks tie that to each
        // progress update, not just to the end of the run.
        EXPECT_EQ(projectHeader.sidePanelTab, 1);
        // The frames showed the camera track without the side panel's tab moving.
        EXPECT_EQ(record.updatesOnCameraTrack, int(record.progress.size()));
        EXPECT_EQ(record.updatesOffEditorTab, 0);
        EXPECT_EQ(frameView(), FrameView::Editor);
        EXPECT_EQ(record.previewShown, 1);
        // Compared with each other and not with 1, so that runs refused before a progress box
        // opens can use the same check.
        EXPECT_EQ(record.progressOpened, record.progressClosed);
    }

    std::filesystem::path folder_;
    // A member and not a local, because the run renders through its address; tests also read its
    // counters after the run has returned.
    PictureTarget target_{25.0};
};

TEST_F(ExportRunTest, ImageSequenceOfFullAndHalfFrames) {
    programSettings.imageSequenceType = int(ExportImageType::Png);
    programSettings.imageSequenceFullFrames = 1;
    exportImageSequence(path("trip").c_str());
    EXPECT_EQ(lastExportRunReport().framesWritten, 3);
    for (int f = 0; f < 3; ++f) {
        int w = 0, h = 0;
        // Numbers start at 1 and have five digits, so frame 0 is trip_00001.png. The path had no
        // extension; the image type supplies it.
        const auto pixels = readImage(folder_ / ("trip_0000" + std::to_string(f + 1) + ".png"), &w, &h);
        ASSERT_EQ(w, 64);
        ASSERT_EQ(h, 48);
        EXPECT_EQ(pixels, expectedFrame(64, 48, f)) << "frame " << f;
    }
    EXPECT_FALSE(std::filesystem::exists(folder_ / "trip_00004.png"));
    EXPECT_TRUE(record.messages.empty());
    ASSERT_EQ(record.progress.size(), 3u);
    // Progress counts half frames: three frames are six of them, and the second frame starts at
    // number 2, which gives 33.3 percent.
    EXPECT_DOUBLE_EQ(record.progress[1], 2 * 100.0 / 6);
    // The output quality is set for the run and the preview quality after it, once each and in
    // this order.
    EXPECT_EQ(record.qualities, (std::vector<int>{programSettings.outputQuality, programSettings.previewQuality}));
    expectEditorRestored();

    // With full frames off each frame becomes two images of 24 rows, so three frames make six
    // files. The extension in the given path goes behind the number: half_00001.bmp.
    programSettings.imageSequenceFullFrames = 0;
    programSettings.imageSequenceType = int(ExportImageType::Bmp);
    exportImageSequence(path("half.bmp").c_str());
    const std::vector<uint8_t> first = expectedFrame(64, 48, 0);
    for (int n = 1; n <= 6; ++n) {
        int w = 0, h = 0;
        const auto pixels = readImage(folder_ / ("half_0000" + std::to_string(n) + ".bmp"), &w, &h);
        ASSERT_EQ(h, 24) << n;
        if (n <= 2) {
            // File 1 holds the even rows of frame 0 and file 2 the odd ones: row 5 of file 2 is
            // row 2 * 5 + 2 - 1 = 11 of the frame.
            for (int r = 0; r < 24; ++r)
                EXPECT_EQ(0, std::memcmp(&pixels[size_t(r) * 64 * 3], &first[size_t(2 * r + n - 1) * 64 * 3], 64 * 3));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder_ / "half_00007.bmp"));
}

TEST_F(ExportRunTest, StereoPacksBothEyes) {
    programSettings.imageSequenceType = int(ExportImageType::Png);
    programSettings.stereoMode = 2;
    exportImageSequence(path("wide.png").c_str());
    int w = 0, h = 0;
    const auto pixels = readImage(folder_ / "wide_00001.png", &w, &h);
    // Mode 2 keeps both eyes at full width, so 64 becomes 128 and the right eye starts 64 * 3
    // bytes into each row.
    ASSERT_EQ(w, 128);
    std::vector<uint8_t> right(size_t(64) * 3);
    // Picture 50 is what the target draws for the right eye here. Only its row 0 is drawn, so the
    // buffer holds a single row.
    drawField(right.data(), 64, 48, 50, 0);
    EXPECT_EQ(0, std::memcmp(pixels.data() + 64 * 3, right.data(), right.size())) << "the right eye on the right";
    EXPECT_EQ(target_.calls[1], "stereo 4");
    // Mode 1 fits both eyes into the normal width, so the image has the size of a mono one. A file
    // that could not be read would give size 0.
    programSettings.stereoMode = 1;
    exportImageSequence(path("half.png").c_str());
    EXPECT_EQ(readImage(folder_ / "half_00001.png", &w, &h).size(), size_t(64) * 48 * 3);
    expectEditorRestored();
}

TEST_F(ExportRunTest, Mp4CancelAfterTheFirstFrameLeavesAPlayableMovie) {
    // The count starts at 0: the first progress question is answered with Cancel. The frame it
    // belongs to is already rendered and still goes into the movie, so one frame is left.
    record.cancelAfter = 0;
    programSettings.mp4Codec = 0;
    exportMp4(path("cancel.mp4").c_str());
    EXPECT_TRUE(lastExportRunReport().cancelled);
    EXPECT_EQ(countDecodedFrames(folder_ / "cancel.mp4"), 1);
    EXPECT_TRUE(record.messages.empty());
    expectEditorRestored();
}

// A frame whose map tiles do not come waits as long as the user lets it; when
// the user stops it (or no progress box can ask), the run ends with the map
// message, and the frames before it stay in a finished movie.
TEST_F(ExportRunTest, FramesWaitForTheirTilesUntilTheUserStops) {
    // In both number columns -1 means that it does not happen: the tiles do not come, or the user
    // does not cancel. Frame 2 is the stuck one, so a run that gives up keeps frames 0 and 1.
    const struct {
        const char* name;
        int tilesAfterAsks, cancelAfter;
        bool progressBox;
        int frames;
        bool missing;
    } cases[] = {
        {"tiles that arrive while the user waits", 5, -1, true, 3, false},
        {"the user stops the wait", -1, 2 + 3, true, 2, true},
        {"without a progress box the wait ends at the globe's bounds", -1, -1, false, 2, true},
    };
    programSettings.mp4Codec = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetRun(25.0);
        // Set after resetRun, which starts the record afresh for each case. For 2 + 3 = 5,
        // questions 0 and 1 belong to the finished frames and 2 to 5 to the wait, so the stop
        // comes at the fourth ask of the wait.
        record.cancelAfter = c.cancelAfter;
        if (!c.progressBox) {
            // Only the opening of the box is replaced, in a copy of the services in use. It
            // answers -1 for no box and records no opening, so expectEditorRestored also demands
            // that no close is recorded.
            MessageBoxServices boxes = messageBoxServices();
            boxes.openProgressBox = [](const char16_t*, int) { return -1; };
            setMessageBoxServices(boxes);
        }
        target_.stuckFrame = 2;
        target_.tilesAfterAsks = c.tilesAfterAsks;
        target_.waitAsks = 0;
        // The position in the table names the file, so each case decodes its own movie:
        // tiles0.mp4, tiles1.mp4, tiles2.mp4.
        const std::string name = std::string("tiles") + std::to_string(&c - cases) + ".mp4";
        exportMp4(path(name).c_str());
        const ExportRunReport& r = lastExportRunReport();
        EXPECT_EQ(r.framesWritten, c.frames);
        EXPECT_EQ(r.tilesMissing, c.missing);
        EXPECT_EQ(r.errorTextId, c.missing ? kTextMapNotLoaded : 0);
        EXPECT_EQ(record.messages, c.missing ? std::vector<int>{kTextMapNotLoaded} : std::vector<int>{});
        EXPECT_EQ(countDecodedFrames(folder_ / name), c.frames) << "the frames before the stop are kept";
        // Without a progress box the length of the wait is up to the target's own bounds, so no
        // number of asks is expected there.
        if (c.progressBox) { EXPECT_EQ(target_.waitAsks, c.missing ? 4 : 5); }
        // The question belongs to one run; left in the target it could be called after that run
        // has ended.
        EXPECT_EQ(target_.goOn, nullptr) << "the run takes its question back";
        expectEditorRestored();
    }
}

// The writer thread writes what the run writes without it: the same frames
// of every kind of output (movie decoded, image files read), interlaced and
// stereo frames included.
TEST_F(ExportRunTest, TheWriterThreadWritesTheFramesOfTheSerialRun) {
    struct Case {
        const char* name;
        VideoOutputFormat format;
        int fieldOrder, stereoMode;
    };
    const Case cases[] = {
        {"h264.mp4", VideoOutputFormat::Mp4, 0, 0},
        {"mjpeg.mov", VideoOutputFormat::QuickTime, 2, 0},
        {"seq.png", VideoOutputFormat::ImageSequence, 1, 2},
        {"raw.avi", VideoOutputFormat::AviDirectShow, 0, 1},
    };
    makeProject(96, 64, 25.0, 12);
    // The length is taken from the project, and 12 is only its lower bound, so the checks below do
    // not depend on how the end of the animation is rounded.
    const int frames = totalAnimationFrames();
    ASSERT_GE(frames, 12);
    programSettings.quickTimeCodec = 1;
    programSettings.imageSequenceType = int(ExportImageType::Png);
    programSettings.imageSequenceFullFrames = 1;
    programSettings.deinterlaceAllowed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        projectHeader.fieldOrder = c.fieldOrder;
        programSettings.videoOutputFormat = int(c.format);
        programSettings.stereoMode = int16_t(c.stereoMode);
        // Index 0 holds the frames of the serial run, index 1 those of the run with the writer
        // thread.
        std::vector<std::vector<uint8_t>> written[2];
        for (int threaded = 0; threaded < 2; ++threaded) {
            resetRun(25.0);
            setExportWriterThread(threaded == 1);
            // The pass number leads the file name, so both results lie side by side: 0h264.mp4 and
            // 1h264.mp4.
            const std::filesystem::path file = folder_ / (std::to_string(threaded) + c.name);
            exportMovie(programPath(file).c_str());
            EXPECT_EQ(lastExportRunReport().writerThread, threaded == 1);
            EXPECT_EQ(lastExportRunReport().framesWritten, frames);
            EXPECT_TRUE(record.messages.empty());
            expectEditorRestored();
            if (c.format != VideoOutputFormat::ImageSequence) {
                // The decoder output is cut into frames by this size, so it has to be the width as
                // written: only mode 2 doubles it, while mode 1 stays at 96.
                const int w = c.stereoMode == 2 ? 192 : 96;
                written[threaded] = decodeFrames(file, "bgr24", w, 64);
                continue;
            }
            for (int n = 1; n <= frames; ++n) {
                int w = 0, h = 0;
                char number[8];
                // Gives names such as 0seq_00001.png. Eight bytes hold the underscore, up to six
                // digits and the closing zero.
                std::snprintf(number, sizeof number, "_%05d", n);
                written[threaded].push_back(
                    readImage(folder_ / (std::to_string(threaded) + "seq" + number + ".png"), &w, &h));
            }
        }
        // Checked against the project's length first, because two runs that lost the same frames
        // would still agree with each other.
        ASSERT_EQ(written[0].size(), size_t(frames));
        EXPECT_EQ(written[1].size(), written[0].size());
        // Bounded by both sizes, since a different count is reported above without ending the
        // test.
        for (size_t f = 0; f < written[0].size() && f < written[1].size(); ++f)
            EXPECT_EQ(written[1][f], written[0][f]) << "frame " << f;
    }
    // The settings outlive this test, and the last case leaves stereo mode 1 in them.
    programSettings.stereoMode = 0;
}

// A writer that counts its frames and fails on one of them, or at its end.
class FailingSink : public ExportSink {
public:
    // failAt is a frame number counted from 0, and -1 lets all frames pass.
    FailingSink(int failAt, bool failAtEnd) : failAt_(failAt), failAtEnd_(failAtEnd) {}
    std::vector<int> framesSeen;
    // Stays -1 until finish is called, so a run that forgets to finish its writer differs from
    // both outcomes, 0 and 1.
    int finishedAfterFailure = -1;
    int start(const ExportRunSetup&) override { return 0; }
    int frame(const ExportFrameBuffer&, int frameNumber) override {
        // Noted before the result is decided, so the failing frame is in the list too: failing at
        // 5 leaves the six numbers 0 to 5.
        framesSeen.push_back(frameNumber);
        return frameNumber == failAt_ ? kTextWriteError : 0;
    }
    int finish(bool afterFailure) override {
        finishedAfterFailure = afterFailure ? 1 : 0;
        // After a failed frame the end reports no second error, so the message the test sees comes
        // from the frame.
        return failAtEnd_ && !afterFailure ? kTextWriteError : 0;
    }

private:
    int failAt_;
    bool failAtEnd_;
};

// A frame the writer fails on (a full disk, a failing encoder) ends the run
// with its message, with or without the writer thread: no frame after it is
// written, only the frames already queued are rendered beyond it, and the
// writer is told that it failed. A failing end of the movie is reported too.
TEST_F(ExportRunTest, AWriterFailureIsReportedAndStopsTheRun) {
    const struct {
        const char* name;
        int failAt;
        bool failAtEnd;
    } cases[] = {
        {"the first frame fails", 0, false},
        {"a frame in the middle fails", 5, false},
        {"the end of the movie fails", -1, true},
    };
    makeProject(64, 48, 25.0, 20);
    const int frames = totalAnimationFrames();
    for (const auto& c : cases) {
        for (int threaded = 0; threaded < 2; ++threaded) {
            SCOPED_TRACE(std::string(c.name) + (threaded ? ", writer thread" : ", serial"));
            resetRun(25.0);
            target_.renders = 0;
            setExportWriterThread(threaded == 1);
            FailingSink sink(c.failAt, c.failAtEnd);
            runExport(sink, path("failing.mp4").c_str());
            const ExportRunReport& r = lastExportRunReport();
            EXPECT_EQ(r.errorTextId, kTextWriteError);
            EXPECT_EQ(record.messages, std::vector<int>{kTextWriteError});
            // The sink sees the failed frame as well: failing at 5 means 6 frames seen but 5
            // counted as written. With -1 all frames arrive and only the end fails.
            const int seen = c.failAt >= 0 ? c.failAt + 1 : frames;
            ASSERT_EQ(int(sink.framesSeen.size()), seen) << "nothing is written after the failed frame";
            for (int f = 0; f < seen; ++f) EXPECT_EQ(sink.framesSeen[size_t(f)], f);
            EXPECT_EQ(r.framesWritten, c.failAt >= 0 ? c.failAt : frames);
            // The sink is finished in both cases; the flag only says whether a frame had failed
            // before.
            EXPECT_EQ(sink.finishedAfterFailure, c.failAt >= 0 ? 1 : 0);
            EXPECT_FALSE(r.cancelled);
            // The run renders at most the frames that fill the queue behind the failed one.
            const int rendersAllowed = threaded ? seen + FrameWriterQueue::kFramesWaiting + 1 : seen;
            // An upper bound, because how far rendering gets ahead of the writer thread depends on
            // timing. The serial run may render nothing beyond the failed frame. The minimum
            // matters when only the end fails: all frames are seen then, and there is nothing more
            // to render.
            EXPECT_LE(target_.renders, std::min(rendersAllowed, frames));
            expectEditorRestored();
        }
    }
}

// Cancel in the progress box stops the rendering at once; the frames handed
// over before it are all in the finished movie, with or without the thread.
TEST_F(ExportRunTest, CancelStopsTheRunWithTheFramesBeforeIt) {
    makeProject(64, 48, 25.0, 20);
    programSettings.mp4Codec = 0;
    for (int threaded = 0; threaded < 2; ++threaded) {
        SCOPED_TRACE(threaded ? "writer thread" : "serial");
        resetRun(25.0);
        // Answers 0 to 2 let the run go on and answer 3 stops it, so frames 0 to 3 are written.
        // The render count has to be 4 as well, also with the thread: nothing is rendered ahead of
        // the question.
        record.cancelAfter = 3;
        target_.renders = 0;
        setExportWriterThread(threaded == 1);
        const std::filesystem::path file = folder_ / (std::to_string(threaded) + "cancel.mp4");
        exportMp4(programPath(file).c_str());
        EXPECT_TRUE(lastExportRunReport().cancelled);
        EXPECT_EQ(lastExportRunReport().framesWritten, 4);
        EXPECT_EQ(target_.renders, 4);
        const auto decoded = decodeFrames(file, "bgr24", 64, 48);
        ASSERT_EQ(decoded.size(), 4u);
        EXPECT_TRUE(record.messages.empty());
        expectEditorRestored();
    }
}

TEST_F(ExportRunTest, MoviesOfEveryMovieFormat) {
    struct Case {
        VideoOutputFormat format;
        const char* name;
        const char* codec;
        int width, height, pixelAspect;
    };
    const Case cases[] = {
        {VideoOutputFormat::DvRaw, "a.dv", "dvvideo", 720, 480, 3},
        {VideoOutputFormat::DvAviType2, "b.avi", "dvvideo", 720, 576, 2},
        {VideoOutputFormat::DvAviType1, "c.avi", "dvvideo", 720, 480, 4},
        {VideoOutputFormat::AviVfw, "d.avi", "rawvideo", 96, 64, 0},
        {VideoOutputFormat::AviDirectShow, "e.avi", "rawvideo", 96, 64, 0},
        {VideoOutputFormat::QuickTime, "f.mov", "mjpeg", 96, 64, 0},
        {VideoOutputFormat::Wmv, "g.wmv", "wmv2", 96, 64, 0},
        {VideoOutputFormat::Mp4, "h.mp4", "h264", 96, 64, 0},
    };
    // Choice 1 is Motion JPEG, the codec the QuickTime row expects.
    programSettings.quickTimeCodec = 1;
    for (const Case& c : cases) {
        // A fresh record for each format, so a message from one movie is not counted against the
        // next.
        record = RunRecord{};
        projectHeader.videoWidth = c.width, projectHeader.videoHeight = c.height;
        projectHeader.pixelAspect = uint32_t(c.pixelAspect);
        programSettings.videoOutputFormat = int(c.format);
        exportMovie(path(c.name).c_str());
        EXPECT_TRUE(record.messages.empty()) << c.name << " " << (record.messages.empty() ? 0 : record.messages[0]);
        const MovieProbe probe = probeMovie(folder_ / c.name);
        const auto* video = probe.stream("video");
        ASSERT_NE(video, nullptr) << c.name;
        EXPECT_EQ(video->at("codec_name"), c.codec) << c.name;
        EXPECT_EQ(video->at("width"), std::to_string(c.width)) << c.name;
        EXPECT_EQ(video->at("height"), std::to_string(c.height)) << c.name;
        // The project keeps its three frames through all formats, and each frame is one packet.
        EXPECT_EQ(video->at("nb_read_packets"), "3") << c.name;
        expectEditorRestored();
        // Only this DV variant has its sound checked, as a separate PCM stream beside the picture.
        if (c.format != VideoOutputFormat::DvAviType2) continue;
        ASSERT_NE(probe.stream("audio"), nullptr);
        EXPECT_EQ(probe.stream("audio")->at("codec_name"), "pcm_s16le");
        EXPECT_EQ(probe.stream("audio")->at("sample_rate"), "48000");
    }
    // The decoded first frame of the lossless AVI is the rendered frame.
    const auto frames = decodeFrames(folder_ / "e.avi", "bgr24", 96, 64);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1], expectedFrame(96, 64, 1));
}

TEST_F(ExportRunTest, RefusedBeforeAnyFileExists) {
    struct Case {
        const char* name;
        VideoOutputFormat format;
        int width, height;
        double fps;
        int text;
    };
    // The first two rows have sizes DV does not take (540 rows, 640 columns), the next two have no
    // usable frame rate, and the rest name a folder that does not exist. Sizes and rates end with
    // text 26, files that cannot be made with text 25.
    const Case cases[] = {
        {"odd.dv", VideoOutputFormat::DvRaw, 720, 540, 25, 26},
        {"pal.avi", VideoOutputFormat::DvAviType2, 640, 480, 25, 26},
        {"rate0.mp4", VideoOutputFormat::Mp4, 64, 48, 0, 26},
        {"rate-1.png", VideoOutputFormat::ImageSequence, 64, 48, -1, 26},
        {"missing/a.mp4", VideoOutputFormat::Mp4, 64, 48, 25, 25},
        {"missing/a.dv", VideoOutputFormat::DvRaw, 720, 480, 25, 25},
        {"missing/a.wmv", VideoOutputFormat::Wmv, 64, 48, 25, 25},
        {"missing/a.avi", VideoOutputFormat::AviDirectShow, 64, 48, 25, 25},
        {"missing/a.png", VideoOutputFormat::ImageSequence, 64, 48, 25, 25},
    };
    for (const Case& c : cases) {
        record = RunRecord{};
        target_.renders = 0;
        projectHeader.videoWidth = c.width, projectHeader.videoHeight = c.height;
        projectHeader.frameRate = c.fps;
        programSettings.videoOutputFormat = int(c.format);
        exportMovie(path(c.name).c_str());
        EXPECT_EQ(record.messages, std::vector<int>{c.text}) << c.name;
        EXPECT_EQ(lastExportRunReport().errorTextId, c.text) << c.name;
        // The image sequence makes its files frame by frame, so no claim about renders is made for
        // it.
        if (c.format != VideoOutputFormat::ImageSequence) {
            EXPECT_EQ(target_.renders, 0) << c.name << ": ended before any render";
        }
        EXPECT_FALSE(std::filesystem::exists(folder_ / c.name)) << c.name;
        expectEditorRestored();
    }
    // Covers what the check by name cannot: numbered images, temporary files and a newly made
    // folder called missing.
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST_F(ExportRunTest, StereoFullWidthBecomesHalfWidthForDv) {
    projectHeader.videoWidth = 720, projectHeader.videoHeight = 480;
    // Two full eyes would need 1440 columns, but a DV frame has 720. The run changes the setting
    // itself, and the new value stays after it.
    programSettings.stereoMode = 2;
    exportDvRaw(path("s.dv").c_str());
    EXPECT_EQ(programSettings.stereoMode, 1);
    EXPECT_EQ(countDecodedFrames(folder_ / "s.dv"), 3);
}

TEST_F(ExportRunTest, AWriteFailureKeepsTheOlderFile) {
    projectHeader.videoWidth = 720, projectHeader.videoHeight = 576;
    const auto file = folder_ / "old.dv";
    { std::ofstream(file) << "older movie"; }
    // The size limit holds for a whole process and its hard part cannot be raised again without
    // privileges, so the failing export runs in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going over the limit raises a signal that would kill the child; with it ignored the
        // write fails with an error the export can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // A 720 x 576 DV frame takes 144000 bytes, so the first one fits and the second, ending at
        // 288000, does not.
        rlimit limit{200000, 200000};
        setrlimit(RLIMIT_FSIZE, &limit);
        record = RunRecord{};
        exportDvRaw(programPath(file).c_str());
        const bool ok = record.messages == std::vector<int>{23} && sequenceRenderActive() == 0;
        // The result travels as the exit status, since checks failing in the child would not reach
        // the parent. _exit also skips TearDown, which would remove the folder the parent still
        // reads.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "text 23 and the editor restored";
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "older movie");
}

TEST_F(ExportRunTest, EmptyAnimationOpensAndClosesTheWriter) {
    // Without keys in this channel the animation has no frames, yet the run still goes through its
    // start and end.
    trackSlots[0].channels[0].count = 0;
    exportMp4(path("empty.mp4").c_str());
    EXPECT_EQ(lastExportRunReport().framesWritten, 0);
    EXPECT_EQ(target_.renders, 0);
    expectEditorRestored();
}

TEST_F(ExportRunTest, SavedMapImageAndThumbnails) {
    saveMapImage(path("map").c_str(), 7);
    int w = 0, h = 0;
    const auto pixels = readImage(folder_ / "map", &w, &h);
    // The type is read from the file's content: a name without an extension is kept as given and
    // the image is written as BMP.
    EXPECT_EQ(FreeImage_GetFileType((folder_ / "map").c_str()), FIF_BMP);
    EXPECT_EQ(target_.renders, 10);
    EXPECT_EQ(pixels, expectedFrame(64, 48, 0));
    expectEditorRestored();
    record = RunRecord{};
    saveMapImage(path("no/map.png").c_str(), 2);
    EXPECT_EQ(record.messages, std::vector<int>{25});
    expectEditorRestored();

    // Filled with 7 so that bytes the thumbnail leaves unwritten show up, above all in the alpha
    // channel, which has to be 255.
    std::vector<uint8_t> rgba(size_t(16) * 9 * 4, 7);
    target_.renders = 0;
    // A value set by hand that has to be there again after the thumbnail is rendered.
    target_.stars = 3.0f;
    renderKeyThumbnail(2, rgba.data(), 16, 9, 0);
    EXPECT_EQ(target_.renders, 2);
    // A frame is two fields, so key frame 2 is drawn at field 4, the same number that drawField
    // gets below.
    EXPECT_EQ(target_.fieldNow(), 4) << "frame f at f / frame rate, as an exported progressive frame";
    EXPECT_EQ(target_.stars, 3.0f);
    std::vector<uint8_t> bgr(size_t(16) * 3);
    drawField(bgr.data(), 16, 9, 4, 3);
    for (int x = 0; x < 16; ++x) {
        // Only row 3 is compared: its first pixel is at byte 3 * 16 * 4 = 192. The color bytes lie
        // in B,G,R order, as in the exported frames.
        const uint8_t* p = &rgba[(size_t(3) * 16 + x) * 4];
        EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{bgr[3 * x], bgr[3 * x + 1], bgr[3 * x + 2], 255}));
    }
    expectEditorRestored();
}

}  // namespace
