// Test fixture of the animation maths: a recording fake of the globe and
// editor services, and tracks written straight into the project tables.
#pragma once

#include "animation/animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct FakeGlobe {
    double viewLat = 0, viewLon = 0, viewRange = 1000, viewHeading = 0, viewPitch = 0, viewRoll = 0;
    struct SetView {
        double lat, lon, range, heading, pitch, roll;
    };
    std::vector<SetView> setViews;
    struct SkyDate {
        int year, month, day, hour, minute, second;
    };
    std::vector<SkyDate> skyDates;
    std::vector<std::pair<double, double>> sunPositions;  // lat, lon
    int terrainRequests = 0;
    double pixelAspect = 1.0;
    std::vector<int32_t> timelineFrames;   // currentFrame at each redraw of the timeline bar
    uint32_t nowMs = 0;
};

// Installs the fake (cleared) and returns it.
FakeGlobe& installFakeGlobe();

// One point of a test track.
struct TrackPoint {
    double time;            // channel key time
    double position;        // pointPositions entry
    double lon = 0, lat = 0;
    int16_t pointKind = 1;  // 1 stop point
    int32_t kind = 0;       // KeyKind on every channel
};

// Empties every table, resets the header (frame rate `fps`) and the animation globals.
void resetAnimationProject(double fps = 25.0);
// Writes a track into `slot`: records allocated, all 15 channels with the times.
void setTrack(int slot, const std::vector<TrackPoint>& points);
// Sets one channel's values (and optionally kinds) of a slot.
void setChannelValues(int slot, int channel, const std::vector<double>& values);
void setChannelKinds(int slot, int channel, const std::vector<int32_t>& kinds);

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetAnimationProject();
        globe = &installFakeGlobe();
    }
    void TearDown() override { setAnimationServices(AnimationServices{}); }
    FakeGlobe* globe = nullptr;
};
