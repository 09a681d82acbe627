// project_file_internal.h: what the project file sources share, and the
// staging loader that the fuzz target drives directly. Not for other folders.
#pragma once

#include "files/files.h"

#include <cstdio>
#include <cstdint>

// Layout of one file version: what follows magic and version.
struct ProjectFileLayout {
    int32_t version;
    uint32_t headerBytes;        // into ProjectHeader +8; 0 for the legacy header versions
    uint32_t freeObjectBytes;
    uint32_t freeTextBytes;
    uint32_t waypointBytes;
    int trackSlots;
};
// The layout of `version`, null when the version is not read.
const ProjectFileLayout* projectFileLayout(int32_t version);

// Everything a project file holds, checked before it is committed to the
// project tables. The small tables are copied here; waypoint records and key
// pictures stay where they lie in the file's bytes until the commit decodes
// them into the project's own records. Large (about 17 MB): allocate it on the heap.
struct ProjectStage {
    ProjectHeader header;
    ProjectHeader defaults;                               // the header of a new project
    FreeObjectRecord freeObjects[kMaxFreeObjects];
    FreeTextRecord freeTexts[kMaxFreeTexts];
    TrackSlot tracks[kTrackSlotCount];                   // only the first `count` keys are read
    const uint8_t* recordAt[kTrackSlotCount * kMaxTrackPoints];  // a record's bytes in the file
    const uint8_t* pictureAt[kMaxTrackPoints];           // a key picture's bytes, null: none
    WaypointRecord* recordPool[kTrackSlotCount * kMaxTrackPoints];  // records the commit fills
    KeyThumbnail* picturePool[kMaxTrackPoints];          // pictures the commit fills
    uint32_t magic;
    int32_t version;
    bool fullFlavour;
    bool selectFirstCameraKey;                            // legacy files select camera key 0
    ProjectStage();
    ProjectStage(const ProjectStage&) = delete;
    ProjectStage& operator=(const ProjectStage&) = delete;
    void clear();                                         // forgets the file's bytes
};

enum class StageMode { wholeProject, headerPass };

// The bytes of a whole file, read once; every read is checked against the end.
struct ProjectFileReader {
    const uint8_t* at = nullptr;
    uint64_t left = 0;          // bytes not read yet
    bool read(void* dst, size_t n);
    bool skip(size_t n);
};

// Reads and checks a whole file (magic and version included) into `stage`,
// touching no project table; the stage points into the reader's bytes, which
// must outlive it. defaults: the header of a new project.
ProjectFileStatus stageProjectFile(ProjectFileReader& in, const ProjectHeader& defaults,
                                   ProjectStage& stage, StageMode mode);
// The header a reset gives, computed without touching the open project.
void newProjectHeader(ProjectHeader& out, double frameRate);
// loadProject on the bytes of a file already in memory (the fuzz target's entry).
int loadProjectBytes(const uint8_t* data, size_t size, int fromBackup);

// Legacy steps on explicit records (the public operations run them on the tables).
void legacyReadingCorrections(uint8_t* legacy, int32_t version, bool fullFlavour,
                              bool* selectFirstCameraKey);
void convertLegacyHeaderInto(const uint8_t* legacy, ProjectHeader& h, bool fullFlavour);
void resetLegacyLineStylesIn(uint8_t* legacy);
void legacyRecordCorrections(WaypointRecord& r, int32_t version);
void defaultLayerOptionSettingsIn(ProjectHeader& h);
void defaultElevationProfileSettingsIn(ProjectHeader& h);
// The eleven water, terrain, cloud and fly values that files before 2560 lack.
void defaultWaterAndFlyValues(ProjectHeader& h);
void defaultFlyMoves(ProjectHeader& h);
// Reads the legacy header pieces of the version's flavour into legacy (zeroed first).
bool readLegacyHeader(ProjectFileReader& in, uint8_t* legacy, int32_t version, bool fullFlavour);

// Status kept for lastProjectFileStatus().
void setProjectFileStatus(ProjectFileStatus status);
// Shows the UI text of a status in the message requester (nothing for ok/cancelled).
void reportProjectFileStatus(ProjectFileStatus status);
