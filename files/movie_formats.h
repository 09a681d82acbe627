// movie_formats.h: the movie formats of the export as rows, one per
// VideoOutputFormat in its order: the extension the movie's file name gets,
// whether the format is offered only for a DV-sized project, and the options
// the video output dialog shows for it. The export writes each format with
// the writer of the same row (kMovieWriters, export/export_run.h).
#pragma once

#include <cstddef>
#include <cstdint>

// SettingsBlock::videoOutputFormat. The DV-only formats come first: a project
// that is not DV-sized is offered the list from the first other one on.
enum class VideoOutputFormat : int32_t {
    DvRaw = 0, DvAviType1, DvAviType2, AviVfw, AviDirectShow, QuickTime, Wmv, Mp4, ImageSequence, Count
};

// What the video output dialog shows for a format beside the format itself.
enum class MovieOptions : uint8_t { Nothing, WmvQuality, QuickTimeCodec, Mp4Codec, ImageSequence, Count };

struct MovieFormat {
    const char16_t* extension;   // null: the image sequence keeps its base name
    bool dvOnly;                 // offered only for 720 x 576 at 25 or 720 x 480 at 29.97 frames per second
    MovieOptions options;
};

inline constexpr MovieFormat kMovieFormats[] = {
    {u".dv", true, MovieOptions::Nothing},          // DvRaw
    {u".avi", true, MovieOptions::Nothing},         // DvAviType1
    {u".avi", true, MovieOptions::Nothing},         // DvAviType2
    {u".avi", false, MovieOptions::Nothing},        // AviVfw
    {u".avi", false, MovieOptions::Nothing},        // AviDirectShow
    {u".mov", false, MovieOptions::QuickTimeCodec}, // QuickTime
    {u".wmv", false, MovieOptions::WmvQuality},     // Wmv
    {u".mp4", false, MovieOptions::Mp4Codec},       // Mp4
    {nullptr, false, MovieOptions::ImageSequence},  // ImageSequence
};
static_assert(sizeof kMovieFormats / sizeof kMovieFormats[0] == size_t(VideoOutputFormat::Count),
              "one row per format");

// How many formats are offered only for DV-sized projects (the first rows).
constexpr int32_t dvOnlyMovieFormats() {
    int32_t n = 0;
    while (n < int32_t(VideoOutputFormat::Count) && kMovieFormats[n].dvOnly) ++n;
    return n;
}
static_assert([] {
    for (int32_t i = dvOnlyMovieFormats(); i < int32_t(VideoOutputFormat::Count); ++i)
        if (kMovieFormats[i].dvOnly) return false;
    return true;
}(), "the DV-only formats come first");
