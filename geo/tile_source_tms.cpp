// Driver "tms": a folder of level/column/row tile files described by a
// "tms.xml" descriptor (profile, tile format, one tileset per level). Rows
// count from the south unless the tile type is "google".
#include "geo/tile_source_drivers.h"

#include <tinyxml.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <filesystem>

namespace geo {
namespace {

// Finds tiles as files below the folder that holds an XML descriptor. Opening parses the
// descriptor once and takes from it the file extension, the profile and the level range; a failure
// in any of these leaves the source closed. Reads then need no XML: they build a path from level,
// column and row and hand it to the local file reader. The mutex covers opening only, while reads
// rely on the atomic flag that is raised after the fields they use are filled in.
class TmsSource : public TileSource {
public:
    explicit TmsSource(const TileSourceOptions& options) : options_(options) {}

    TileStatus open() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (opened_) return TileStatus::Ok;
        std::filesystem::path descriptor(options_.url().get());
        TiXmlDocument doc;
        if (descriptor.empty() || !doc.LoadFile(descriptor.c_str())) return TileStatus::Failed;
        const TiXmlElement* map = doc.FirstChildElement("tilemap");
        if (!map) return TileStatus::Failed;
        folder_ = descriptor.parent_path();
        if (!readFormat(map) || !readProfile(map) || !readLevels(map)) return TileStatus::Failed;
        google_ = lowerAscii(options_.tmsType().get()) == "google";
        // Raised last, because readTileBytes takes no lock: a thread that sees true also sees the
        // folder, extension, profile and row order written before it.
        opened_ = true;
        return TileStatus::Ok;
    }

    TileStatus readTileBytes(const TileKey& key, std::vector<uint8_t>& bytes) override {
        if (!opened_ || !keyInProfile(*profile_, key)) return TileStatus::Failed;
        uint32_t row = google_ ? key.y : tilesHigh(*profile_, key.level) - 1 - key.y;
        std::filesystem::path p = folder_ / std::to_string(key.level) / std::to_string(key.x) /
                                  (std::to_string(row) + "." + extension_);
        return readLocalTile(p, bytes);
    }

private:
    bool readFormat(const TiXmlElement* map) {
        const TiXmlElement* tf = map->FirstChildElement("tileformat");
        const char* ext = tf ? tf->Attribute("extension") : nullptr;
        extension_ = ext ? ext : options_.format().get();
        // The extension keeps its case because it is part of the file names, while the format is
        // lower-cased: "PNG" reads "5.PNG" but gives format "png". A format set in the options
        // changes the format only, not an extension named by the descriptor.
        format_ = lowerAscii(options_.format().isSet() ? options_.format().get() : extension_);
        // The extension names a file inside the folder: a plain word only.
        if (extension_.empty() || extension_.find_first_of("/\\") != std::string::npos || extension_ == "..")
            return false;
        return !format_.empty();
    }
    bool readProfile(const TiXmlElement* map) {
        const TiXmlElement* sets = map->FirstChildElement("tilesets");
        const char* name = sets ? sets->Attribute("profile") : nullptr;
        // A missing or unknown profile name is no failure yet; the srs element gets the next try.
        const Profile* p = name ? profileByName(name) : nullptr;
        if (!p && map->FirstChildElement("srs")) {
            const char* srs = map->FirstChildElement("srs")->GetText();
            std::string s = srs ? srs : "";
            // Trims the blanks around the element's text. For text of blanks only, the first erase
            // gets npos and empties the string, and in the second npos + 1 is 0, which is fine on
            // an empty string.
            s.erase(0, s.find_first_not_of(" \t\r\n"));
            s.erase(s.find_last_not_of(" \t\r\n") + 1);
            p = profileByName(s);
        }
        if (p) profile_ = p;
        return p != nullptr;
    }
    bool readLevels(const TiXmlElement* map) {
        const TiXmlElement* sets = map->FirstChildElement("tilesets");
        int lo = INT_MAX, hi = -1;
        for (const TiXmlElement* t = sets ? sets->FirstChildElement("tileset") : nullptr; t;
             t = t->NextSiblingElement("tileset")) {
            int order = -1;
            // A tileset whose order is missing, not a number or outside 0 to 30 is skipped without
            // failing the open.
            if (t->QueryIntAttribute("order", &order) != TIXML_SUCCESS || order < 0 || order > 30) continue;
            lo = std::min(lo, order);
            hi = std::max(hi, order);
        }
        if (hi < 0) {  // a descriptor without tilesets serves no tile
            minLevel_ = 1;
            maxLevel_ = 0;
        } else {
            // Only the ends of the range are kept: orders 2, 5 and 3 give levels 2 to 5, and level
            // 4 counts as in range though no tileset names it.
            minLevel_ = uint32_t(lo);
            maxLevel_ = uint32_t(hi);
        }
        return true;
    }

    TMSOptions options_;
    std::mutex mutex_;
    std::atomic<bool> opened_{false};
    bool google_ = false;
    std::filesystem::path folder_;
    std::string extension_;
};

}  // namespace

std::unique_ptr<TileSource> makeTmsSource(const TileSourceOptions& options) {
    return std::make_unique<TmsSource>(options);
}

}  // namespace geo
