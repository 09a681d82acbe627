// export_drivers.cpp: the writers of the nine output formats behind the run's
// writer adapter, and the driver of each VideoOutputFormat.
//
// Sections
//   1. DV: raw ".dv" files and DV in AVI (types 1 and 2)
//   2. AVI through the AVI facade and through the AVI library
//   3. QuickTime and MP4 (FFmpeg), Windows Media
//   4. Image sequences
//   5. Drivers
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "export/export_internal.h"
#include "files/files.h"
#include "files/message_boxes.h"
#include "platform/platform.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- 1. DV ---------------------------------------------------------------------------------

// DV frames of the system's own encoder, appended to a raw file or handed to the DV library.
class DvSink : public ExportSink {
public:
    enum Kind { Raw, AviType1, AviType2 };
    explicit DvSink(Kind kind) : kind_(kind) {}
    ~DvSink() override {
        if (avi_) AVIWriterDelete(avi_);
        if (audio_) DVAudioEncoderDelete(audio_);
        if (encoder_) destroyDvEncoder(encoder_);
        if (libraryOpen_) DVLibExit();
    }
    // DV has no double-width picture: side by side at full width becomes half width, for good.
    void prepare() override {
        if (programSettings.stereoMode == 2) programSettings.stereoMode = 1;
    }
    int start(const ExportRunSetup& setup) override {
        if (kind_ != Raw) {
            if (DVLibInit() != 0) {
                const char16_t* empty = uiText(kTextEmpty);
                if (auto box = messageBoxServices().errorBox) box(uiText(kTextDvLibInit), empty, empty, empty);
                return kSilentFailure;
            }
            libraryOpen_ = true;
        }
        // The picture's line count chooses PAL or NTSC for the encoder, the
        // conversion and the frame size alike; any other size has no DV frame.
        if (setup.width != kDvWidth || (setup.height != kDvLinesPal && setup.height != kDvLinesNtsc))
            return kTextEncoderInit;
        encoder_ = createDvEncoder(setup.width, setup.height);
        if (!encoder_ || !planes_.allocate(setup.width, setup.height)) return kTextEncoderInit;
        dvFrame_.assign(dvFrameBytes(encoder_), 0);
        wide_ = setup.pixelAspect == 2 || setup.pixelAspect == 4;
        const std::filesystem::path file = nativePath(setup.path);
        if (kind_ == Raw) return raw_.open(file) ? 0 : kTextCannotCreate;
        const int size = int(dvFrame_.size());
        if (AVIWriterCreate(&avi_, setup.path.c_str(), kind_ == AviType1 ? 0 : 1, 0, size) != 0) {
            avi_ = nullptr;
            return kTextAviSequenceInit;
        }
        if (DVAudioEncoderCreate(&audio_, size, 48000) != 0) {
            audio_ = nullptr;
            return kTextAviSequenceInit;
        }
        return 0;
    }
    int frame(const ExportFrameBuffer& output, int frameNumber) override {
        const auto converting = std::chrono::steady_clock::now();
        const bool converted = convertFrameToDvPlanes(output, planes_);
        conversionSeconds_ += secondsSince(converting);
        if (!converted) return kTextCompressionError;
        if (encodeDvFrame(encoder_, &planes_, dvFrame_.data(), frameNumber, wide_ ? 1 : 0) != 0)
            return kTextCompressionError;
        if (kind_ == Raw) return raw_.writeFrame(dvFrame_.data(), dvFrame_.size()) ? 0 : kTextWriteError;
        if (kind_ == AviType1 && DVAudioEncodeSilence(audio_, dvFrame_.data(), dvFrame_.data()) != 0)
            return kTextCompressionError;
        return AVIWriterWrite(avi_, dvFrame_.data()) == 0 ? 0 : kTextWriteError;
    }
    int finish(bool afterFailure) override {
        if (kind_ == Raw) return afterFailure ? 0 : (raw_.close() ? 0 : kTextWriteError);
        DvAviWriter* avi = avi_;
        avi_ = nullptr;
        return AVIWriterDelete(avi) == 0 ? 0 : kTextWriteError;
    }
    double conversionSeconds() const override { return conversionSeconds_; }

private:
    Kind kind_;
    double conversionSeconds_ = 0;
    bool libraryOpen_ = false;
    bool wide_ = false;
    DvEncoder* encoder_ = nullptr;
    DvPlanes planes_;
    std::vector<uint8_t> dvFrame_;
    DvRawFileWriter raw_;
    DvAviWriter* avi_ = nullptr;
    DvAudioEncoder* audio_ = nullptr;
};

// ---- 2. AVI --------------------------------------------------------------------------------

// The AVI facade with the compression-options chooser; whole frames per second.
class AviVfwSink : public ExportSink {
public:
    int start(const ExportRunSetup& setup) override {
        void* parent = exportServices().mainWindow ? exportServices().mainWindow() : nullptr;
        if (aviOpen(setup.path.c_str(), setup.outputWidth, setup.height, 24, roundedFrameRate(), parent, 1))
            return 0;
        return aviLastError() == AVIERR_USERABORT ? kSilentFailure : aviErrorTextId(aviLastError());
    }
    int frame(const ExportFrameBuffer& output, int) override {
        return aviAddFrame(output.pixels.data()) ? 0 : aviErrorTextId(aviLastError());
    }
    // After a failed frame the facade has abandoned the movie already.
    int finish(bool afterFailure) override { return afterFailure || aviClose() ? 0 : kTextWriteError; }
};

// The AVI library: uncompressed frames at the project's rate.
class LibAviSink : public ExportSink {
public:
    ~LibAviSink() override {
        if (file_) LibAVIClose(file_);
    }
    int start(const ExportRunSetup& setup) override {
        file_ = LibAVIOpen(setup.path.c_str(), setup.outputWidth, setup.height, float(setup.frameRate));
        return file_ ? 0 : kTextCannotCreate;
    }
    int frame(const ExportFrameBuffer& output, int) override {
        return LibAVIAddFrame(file_, output.pixels.data(), output.width, output.height) == 0 ? 0 : kTextWriteError;
    }
    int finish(bool) override {
        LibAviFile* file = file_;
        file_ = nullptr;
        return LibAVIClose(file) == 0 ? 0 : kTextWriteError;
    }

private:
    LibAviFile* file_ = nullptr;
};

// ---- 3. FFmpeg movies and Windows Media ----------------------------------------------------------

// QuickTime or MP4: frames go as they are rendered, B,G,R, to the encoder's
// conversion; codecs by FFmpeg's own ids.
class FfmpegSink : public ExportSink {
public:
    FfmpegSink(int codecId, int quality) : codecId_(codecId), quality_(quality) {}
    int start(const ExportRunSetup& setup) override {
        const std::string path = nativePath(setup.path).string();
        const int64_t bitRate = videoQualityBitRate(quality_, 100000000);
        const SampleAspect pixel = sampleAspectOf(setup.pixelAspect);
        file_.setSampleAspect(pixel.num, pixel.den);
        if (file_.open(path.c_str(), codecId_, -1, float(setup.frameRate), bitRate, setup.outputWidth,
                       setup.height) < 0)
            return kTextCannotCreate;
        opened_ = true;
        return 0;
    }
    int frame(const ExportFrameBuffer& output, int) override {
        if (output.pixels.size() < output.rowBytes() * size_t(output.height)) return kTextCompressionError;
        return file_.writeBgrFrame(output.pixels.data(), output.width, output.height) < 0 ? kTextCompressionError
                                                                                          : 0;
    }
    double conversionSeconds() const override { return file_.conversionSeconds(); }
    // Closed in every case: a failed movie is removed, a finished one put in place.
    int finish(bool) override {
        if (!opened_) return 0;
        opened_ = false;
        return file_.close() == 1 ? 0 : kTextWriteError;
    }

private:
    int codecId_, quality_;
    bool opened_ = false;
    FfmpegVideoFile file_;
};

// Windows Media: the profile filled for the size and rate; frames bottom row first, packed.
class WmvSink : public ExportSink {
public:
    int start(const ExportRunSetup& setup) override {
        const int32_t frameTime = int32_t(10000000.0 / setup.frameRate);
        const int32_t bitRate = int32_t(videoQualityBitRate(programSettings.wmvQuality, 10000000));
        const std::u16string profile = fillWmvProfile(bitRate, bitRate, frameTime, setup.outputWidth, setup.height);
        // The writer creates its file with the first frame: a file that cannot
        // be made there ends the run now, before anything renders.
        if (!ReplacingFileWriter(nativePath(setup.path)).isOpen()) return kTextCannotCreate;
        writer_ = std::make_unique<WmvWriter>(setup.path.c_str(), setup.frameRate, profile.c_str());
        if (writer_->state() != WmvWriterState::Opened) return kTextCannotCreate;
        bottomUp_.assign(size_t(setup.outputWidth) * setup.height * 3, 0);
        return 0;
    }
    int frame(const ExportFrameBuffer& output, int) override {
        const size_t row = output.rowBytes();
        for (int r = 0; r < output.height; ++r)
            std::memcpy(&bottomUp_[size_t(r) * row], output.row(output.height - 1 - r), row);
        return writer_->appendFrame(output.width, output.height, bottomUp_.data(), 24) < 0 ? kTextWriteError : 0;
    }
    int finish(bool afterFailure) override {
        const int32_t result = writer_ ? writer_->finish() : 0;
        writer_.reset();
        return afterFailure || result == 0 ? 0 : kTextWriteError;
    }

private:
    std::unique_ptr<WmvWriter> writer_;
    std::vector<uint8_t> bottomUp_;
};

// ---- 4. Image sequences ------------------------------------------------------------------------

// One numbered image per frame, or two of half height (even rows, then odd rows).
class ImageSequenceSink : public ExportSink {
public:
    // The settings are taken here: frames are saved on the writer thread.
    int start(const ExportRunSetup& setup) override {
        imageType_ = programSettings.imageSequenceType;
        jpegQuality_ = programSettings.jpegQuality;
        fullFrames_ = programSettings.imageSequenceFullFrames == 1;
        baseName_ = withImageExtension(setup.path, imageSequenceExtension(imageType_));
        number_ = 1;
        return 0;
    }
    int frame(const ExportFrameBuffer& output, int) override {
        const size_t row = output.rowBytes();
        if (fullFrames_) return save(output.pixels.data(), output, output.height, row);
        const int halfHeight = output.height / 2;
        if (int failure = save(output.pixels.data(), output, halfHeight, 2 * row)) return failure;
        return save(output.pixels.data() + row, output, halfHeight, 2 * row);
    }
    int finish(bool) override { return 0; }

private:
    int save(const uint8_t* first, const ExportFrameBuffer& output, int rows, size_t rowStep) {
        const std::filesystem::path file = nativePath(sequenceFileName(baseName_, number_++));
        return saveBgrImageFile(file, first, output.width, rows, rowStep, imageType_, jpegQuality_,
                                ExportImageType::Jpeg)
                   ? 0
                   : kTextCannotCreate;
    }
    std::u16string baseName_;
    int number_ = 1;
    int imageType_ = 0, jpegQuality_ = 0;
    bool fullFrames_ = true;
};

int runWith(ExportSink&& sink, const char16_t* path) { return runExport(sink, path); }

}  // namespace

// ---- 5. Drivers ----------------------------------------------------------------------------------

int exportDvRaw(const char16_t* path) { return runWith(DvSink(DvSink::Raw), path); }

int exportDvAvi(const char16_t* path) {
    const bool type1 = programSettings.videoOutputFormat == int(VideoOutputFormat::DvAviType1);
    return runWith(DvSink(type1 ? DvSink::AviType1 : DvSink::AviType2), path);
}

int exportAviVfw(const char16_t* path) { return runWith(AviVfwSink(), path); }
int exportAviDirectShow(const char16_t* path) { return runWith(LibAviSink(), path); }

int exportQuickTime(const char16_t* path) {
    return runWith(FfmpegSink(quickTimeCodecId(programSettings.quickTimeCodec), programSettings.quickTimeQuality),
                   path);
}

int exportMp4(const char16_t* path) {
    return runWith(FfmpegSink(mp4CodecId(programSettings.mp4Codec), programSettings.mp4Quality), path);
}

int exportWmv(const char16_t* path) { return runWith(WmvSink(), path); }
int exportImageSequence(const char16_t* baseName) { return runWith(ImageSequenceSink(), baseName); }

const MovieWriter kMovieWriters[] = {
    exportDvRaw,           // DvRaw
    exportDvAvi,           // DvAviType1
    exportDvAvi,           // DvAviType2
    exportAviVfw,          // AviVfw
    exportAviDirectShow,   // AviDirectShow
    exportQuickTime,       // QuickTime
    exportWmv,             // Wmv
    exportMp4,             // Mp4
    exportImageSequence,   // ImageSequence: the base name stays
};
static_assert(sizeof kMovieWriters / sizeof kMovieWriters[0] == size_t(VideoOutputFormat::Count),
              "one writer per format");

const MovieFormat* chosenMovieFormat() {
    const int format = programSettings.videoOutputFormat;
    if (format < 0 || format >= int(VideoOutputFormat::Count)) return nullptr;
    return &kMovieFormats[format];
}

int exportMovie(const char16_t* path) {
    const MovieFormat* format = chosenMovieFormat();
    return format ? kMovieWriters[format - kMovieFormats](path) : 0;
}
