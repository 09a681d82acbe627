/*
 * Runs ffprobe and ffmpeg on finished movies and turns their output into values that tests can
 * compare, and makes the pictures that go into them. The probing and decoding functions go through
 * runTool, which collects a child's standard output through a pipe, and then parse the text or cut
 * the bytes. They do not ask for the exit code, so a failed tool shows up as a short or empty
 * result.
 */
#include "export/movie_check.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "platform/platform.h"

extern char** environ;

std::string runTool(const std::vector<std::string>& argv, int* exitCode) {
    std::string out;
    int fds[2];
    if (pipe(fds) != 0) return out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end before reading, or read would never report the end of
    // the output.
    close(fds[1]);
    char buf[1 << 16];
    ssize_t n;
    while (spawned == 0 && (n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fds[0]);
    int status = -1;
    // Waiting comes after the pipe is drained: a child with more output than the pipe holds would
    // block in write and never exit.
    if (spawned == 0) waitpid(pid, &status, 0);
    // A child that is ended by a signal, or never starts, gives -1.
    if (exitCode) *exitCode = spawned == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// First stream of that type, or null. The pointer leads into streams, so it lasts only while that
// list stays unchanged.
const std::map<std::string, std::string>* MovieProbe::stream(const std::string& codecType) const {
    for (const auto& s : streams) {
        auto it = s.find("codec_type");
        if (it != s.end() && it->second == codecType) return &s;
    }
    return nullptr;
}

MovieProbe probeMovie(const std::filesystem::path& file) {
    const std::string text = runTool({"ffprobe", "-v", "error", "-count_packets", "-show_entries",
                                      "format=format_name,duration:stream=codec_type,codec_name,codec_tag_string,"
                                      "width,height,pix_fmt,r_frame_rate,avg_frame_rate,nb_frames,nb_read_packets,"
                                      "duration,sample_rate,channels,time_base,sample_aspect_ratio,display_aspect_ratio",
                                      file.string()});
    MovieProbe p;
    // Where key=value lines go at present; null outside a section, so stray lines are dropped.
    std::map<std::string, std::string>* section = nullptr;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "[STREAM]") {
            p.streams.emplace_back();
            // Taken afresh after each emplace_back, since growing the vector can move the earlier
            // maps.
            section = &p.streams.back();
        } else if (line == "[FORMAT]") {
            section = &p.format;
        } else if (line.rfind("[/", 0) == 0) {
            section = nullptr;
        } else if (section) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos) (*section)[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return p;
}

std::vector<std::vector<uint8_t>> decodeFrames(const std::filesystem::path& file, const char* pixelFormat,
                                               int width, int height) {
    // passthrough stops ffmpeg from repeating or dropping frames to hold a steady rate, so the
    // count is the movie's own.
    const std::string raw = runTool({"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:v:0", "-fps_mode",
                                     "passthrough", "-f", "rawvideo", "-pix_fmt", pixelFormat, "-"});
    // Three bytes a pixel, so pixelFormat must be a packed 24-bit one, and the size must be the
    // movie's own. At 198 x 110 a frame is 65340 bytes; an incomplete last one is dropped.
    const size_t frameBytes = size_t(width) * height * 3;
    std::vector<std::vector<uint8_t>> frames;
    for (size_t at = 0; at + frameBytes <= raw.size(); at += frameBytes)
        frames.emplace_back(raw.begin() + ptrdiff_t(at), raw.begin() + ptrdiff_t(at + frameBytes));
    return frames;
}

int countDecodedFrames(const std::filesystem::path& file) {
    const std::string lines = runTool({"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:v:0", "-fps_mode",
                                       "passthrough", "-f", "framecrc", "-"});
    int frames = 0;
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') ++frames;
    return frames;
}

std::vector<uint8_t> copyVideoPackets(const std::filesystem::path& file) {
    const std::string raw = runTool({"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:v:0", "-c", "copy",
                                     "-f", "rawvideo", "-"});
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

std::vector<int16_t> decodeAudio(const std::filesystem::path& file) {
    const std::string raw = runTool({"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:a:0", "-f", "s16le", "-"});
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

std::vector<uint8_t> syntheticFrame(int width, int height, int index) {
    std::vector<uint8_t> f(size_t(width) * height * 3);
    // The block moves 7 pixels right a frame and wraps: at width 198 the modulus is 182, so frame
    // 26 is back at 0. The max avoids a modulus of zero at width 16.
    const int blockX = (index * 7) % std::max(1, width - 16);
    const int blockY = (index * 3) % std::max(1, height - 16);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &f[(size_t(y) * width + x) * 3];
            p[0] = uint8_t(40 + 160 * x / width);
            p[1] = uint8_t(40 + 160 * y / height);
            p[2] = uint8_t(60 + (index * 4) % 120);
            if (x >= blockX && x < blockX + 16 && y >= blockY && y < blockY + 16) p[0] = p[1] = p[2] = 235;
        }
    return f;
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    // Equal pictures would divide by zero below.
    if (sum == 0) return 99;
    // With every sample off by 10 the mean square is 100, giving 10 * log10(650.25), about 28.1
    // dB.
    return 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

std::filesystem::path scratchFolder(const std::string& name) {
    const char* base = std::getenv("KST_BINARY_DIR");
    std::filesystem::path p = std::filesystem::path(base ? base : "/tmp") / "export_test_files" / name;
    std::error_code ec;
    // Deletes what an earlier run left, so tests must not share a name. Errors land in ec instead
    // of being thrown.
    std::filesystem::remove_all(p, ec);
    std::filesystem::create_directories(p, ec);
    return p;
}

std::u16string path16(const std::filesystem::path& p) {
    return utf8ToUtf16(p.string());
}
