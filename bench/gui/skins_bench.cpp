// A language change's choice skins: a hundred 215 x 24 choice buttons of 3 to
// 36 entries rebuilt from their texts, beside a memcpy of the same bytes (the
// six bitmaps and the mask of every button) as the floor.
#include "gui/control.h"
#include "gui/font.h"
#include "gui/skins/skins.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kButtons = 100, kW = 215, kH = 24;

int32_t entriesOf(int32_t button) { return 3 + button * 33 / (kButtons - 1); }

struct Buttons {
    ControlList* list = createControlList(kButtons);
    std::vector<std::u16string> texts;
    size_t bytes = 0;
    Buttons() {
        for (int32_t i = 0; i < kButtons; ++i) {
            int32_t n = entriesOf(i);
            addChoiceButton(list, 0, 0, kW, kH, 0, uint32_t(1000 + i), 0, n, 1, nullptr, nullptr, nullptr, nullptr,
                            nullptr, 0, nullptr);
            std::u16string t;
            for (int32_t e = 0; e < n; ++e) t += (e ? u"|" : u"") + std::u16string(u"Entry number ") + char16_t(u'A' + e % 26);
            texts.push_back(t);
            bytes += size_t(kW) * kH * n * 19;   // six RGB bitmaps and the mask
        }
    }
    ~Buttons() {
        for (int32_t i = 0; i < kButtons; ++i) freeControlBitmaps(list, uint32_t(1000 + i));
        freeControlList(list);
    }
};

bool prepare() {
    static bool ok = [] {
        createUiFonts(0);
        std::string path = std::string(KST_SKIN_FOLDER) + "/" + skinImageFileName(0);
        return loadSkinFile(path.c_str()) == 0;
    }();
    return ok;
}

void BM_ChoiceSkinsOfALanguageChange(benchmark::State& state) {
    if (!prepare()) return state.SkipWithError("no skin image; build kst_skin_images first");
    Buttons b;
    // The buttons exist before the language changes: their bitmaps are built
    // once and then reused, as the caption setter does.
    for (int32_t i = 0; i < kButtons; ++i)
        renderChoiceButtonSkin(b.list, uint32_t(1000 + i), b.texts[size_t(i)].c_str(), entriesOf(i));
    for (auto _ : state)
        for (int32_t i = 0; i < kButtons; ++i)
            benchmark::DoNotOptimize(renderChoiceButtonSkin(b.list, uint32_t(1000 + i), b.texts[size_t(i)].c_str(), entriesOf(i)));
    state.SetBytesProcessed(int64_t(state.iterations() * b.bytes));
}

void BM_MemcpyOfTheSameBytes(benchmark::State& state) {
    Buttons b;
    std::vector<uint8_t> from(b.bytes, 0x5A), to(b.bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), b.bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * b.bytes));
}

}  // namespace

BENCHMARK(BM_ChoiceSkinsOfALanguageChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyOfTheSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
