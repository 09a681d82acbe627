// movie_check.h: checks written movies with the tools people use on them
// (ffprobe, ffmpeg) and makes synthetic frames.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Runs a program with arguments (no shell); its standard output. exitCode gets the status.
std::string runTool(const std::vector<std::string>& argv, int* exitCode = nullptr);

struct MovieProbe {
    std::map<std::string, std::string> format;               // format_name, duration...
    std::vector<std::map<std::string, std::string>> streams; // codec_name, nb_read_packets...
    const std::map<std::string, std::string>* stream(const std::string& codecType) const;
};
// ffprobe's view of a file (packets counted); empty when ffprobe cannot read it.
MovieProbe probeMovie(const std::filesystem::path& file);

// Every video frame decoded to packed pixels of `pixelFormat` ("bgr24", "rgb24").
std::vector<std::vector<uint8_t>> decodeFrames(const std::filesystem::path& file, const char* pixelFormat,
                                               int width, int height);
// Number of video frames ffmpeg decodes from the file.
int countDecodedFrames(const std::filesystem::path& file);
// The video packets as stored (stream copy), concatenated.
std::vector<uint8_t> copyVideoPackets(const std::filesystem::path& file);
// The first audio stream decoded to 16-bit samples.
std::vector<int16_t> decodeAudio(const std::filesystem::path& file);

// A synthetic frame, 3 bytes per pixel: smooth gradients with a bright block
// that moves with `index`, so neighbouring frames differ clearly.
std::vector<uint8_t> syntheticFrame(int width, int height, int index);
// Peak signal-to-noise ratio of two images of 8-bit samples (dB; 99 when equal).
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// A native path as the UTF-16 text the writers take.
std::u16string path16(const std::filesystem::path& p);
// A fresh empty folder for one test's files.
std::filesystem::path scratchFolder(const std::string& name);
