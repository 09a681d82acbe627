// Recording fakes of the services the project files call in other
// subsystems, a temporary data folder, and helpers for project files.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/files.h"
#include "project/fakes.h"

struct FileServiceLog {
    std::vector<std::string> calls;       // "name(args)" in call order
    std::u16string pickedPath;            // what pickFile answers
    bool pickCancels = false;
    int progressOpens = 0;                // result of openProgressRequester
    int mapSettingsDiffer = 0;            // result of mapSettingsChanged
    std::set<std::u16string> missingModels;   // object folders that fail to load
    std::set<std::u16string> missingPictures; // picture paths that fail
    std::vector<std::u16string> texts;    // every text handed to setText
    std::vector<std::string> fonts;       // every font path handed to setTextFont
    int count(const std::string& prefix) const;
};

// Installs the project-model fakes (their log is returned by projectLog())
// and the file-service fakes; both logs cleared.
FileServiceLog& installFakeFileServices();
ServiceLog& projectLog();

// A temporary XDG_DATA_HOME with the data folder composed; removed at the end.
class TempDataFolder {
public:
    TempDataFolder();
    ~TempDataFolder();
    std::filesystem::path root() const { return root_; }
    std::filesystem::path data() const { return root_ / "Quillmarch" / "Kestrane 19"; }
private:
    std::filesystem::path root_;
};

std::vector<uint8_t> readBytes(const std::filesystem::path& p);
void writeBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);
std::u16string u16(const std::filesystem::path& p);
