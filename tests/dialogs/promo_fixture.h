// promo_fixture.h: the promo server of the start-screen tests and its files.
// The fixture server (tests/ownmaps/fixture_server.py) serves a temporary
// folder: the promo list, solid-colour JPEG pictures, a request log. The
// registry file names it as the promo server.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace fs = std::filesystem;

// A w x h JPEG of one colour (8-bit R, G, B) in memory.
inline std::vector<uint8_t> solidJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = unsigned(w);
    cinfo.image_height = unsigned(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[size_t(x) * 3] = r;
        row[size_t(x) * 3 + 1] = g;
        row[size_t(x) * 3 + 2] = b;
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

// The same JPEG with its frame header claiming w x h (SOF0 patched).
inline std::vector<uint8_t> jpegClaiming(std::vector<uint8_t> bytes, int w, int h) {
    for (size_t i = 2; i + 8 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = uint8_t(h >> 8);
            bytes[i + 6] = uint8_t(h);
            bytes[i + 7] = uint8_t(w >> 8);
            bytes[i + 8] = uint8_t(w);
            break;
        }
    return bytes;
}

inline void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
inline void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The server over a fresh folder, and the registry file naming it. Starting
// Python takes a while: one server serves the whole test program (promoServer()).
struct PromoServer {
    fs::path folder;
    int port = 0;
    pid_t pid = -1;
    int toServer = -1;

    PromoServer() {
        folder = fs::temp_directory_path() / ("kst_promo_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string script = std::string(std::getenv("KST_SOURCE_DIR")) + "/tests/ownmaps/fixture_server.py";
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            execlp("python3", "python3", script.c_str(), folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        toServer = toChild[1];
        FILE* out = fdopen(fromChild[0], "r");
        if (out) {
            if (std::fscanf(out, "%d", &port) != 1) port = 0;
            std::fclose(out);
        }
        const fs::path registry = folder / "registry.ini";
        writeText(registry, "[SOFTWARE\\Quillmarch\\Kestrane\\PromoServer]\nHost=127.0.0.1:" + std::to_string(port) + "\n");
        setenv("KST_REGISTRY", registry.c_str(), 1);
    }
    ~PromoServer() {
        unsetenv("KST_REGISTRY");
        if (toServer >= 0) close(toServer);
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string url(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(port) + "/files/" + name;
    }
    // The list: one entry per link, the same picture name for all four languages
    // unless `perLanguage` (then name + "_1" .. "_4").
    void writeList(const std::vector<std::string>& links, const std::vector<std::string>& pictures) const {
        std::string text = "Promo_List of the tests\r\nVersion = 1\r\n" + std::to_string(links.size()) + "\r\n";
        for (size_t i = 0; i < links.size(); ++i) {
            text += links[i] + "\r\n";
            for (int l = 0; l < 4; ++l) text += pictures[i] + "\r\n";
        }
        writeText(folder / "promo_list.txt", text);
    }
    void writeRawList(const std::string& text) const { writeText(folder / "promo_list.txt", text); }
    void writePicture(const std::string& name, const std::vector<uint8_t>& bytes) const { writeBytes(folder / name, bytes); }
    std::string requests() const {
        std::ifstream f(folder / "requests.log");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Forgets the requests and the list of the test before.
    void reset() const {
        std::error_code ec;
        fs::remove(folder / "requests.log", ec);
        fs::remove(folder / "promo_list.txt", ec);
        fs::remove(folder / "STALL", ec);
    }
    void stall(bool on) const {
        if (on) writeText(folder / "STALL", "");
        else fs::remove(folder / "STALL");
    }
};

inline PromoServer& promoServer() {
    static PromoServer server;
    server.reset();
    return server;
}
