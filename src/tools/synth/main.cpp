// hanvel-synth: writes the game's sound clips as 16-bit mono WAV files.
//
//   hanvel-synth --out DIR     writes DIR/NAME.wav for every clip
//   hanvel-synth --list        prints the clip names, one a line
//   --only NAME                 writes only that clip (repeatable)

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "synth.h"

// Exits with 2 when --out is missing or a clip name is unknown, and with 1 when the folder or a
// file cannot be written. The first failed write ends the run, and clips finished before it stay
// in place.
int main(int argc, char** argv) {
    CLI::App app{"Synthesizes the game's sound clips into WAV files"};
    std::string out;
    bool list = false;
    auto* outOpt = app.add_option("--out", out, "folder for the WAV files (created when missing)");
    app.add_flag("--list", list, "print the clip names and stop");
    std::vector<std::string> only;
    app.add_option("--only", only, "write only these clips");
    CLI11_PARSE(app, argc, argv);
    if (list) {
        for (const auto& name : synth::ClipNames()) std::printf("%s\n", name.c_str());
        return 0;
    }
    // Checked by hand after --list, because marking the option as required would make --list
    // demand a folder too.
    if (!*outOpt) {
        std::fprintf(stderr, "hanvel-synth: --out DIR is required\n");
        return 2;
    }
    auto names = synth::ClipNames();
    // All names are checked before the folder is created, so one misspelled name means nothing is
    // written. It also keeps Render from returning its empty clip for an unknown name.
    for (const auto& name : only)
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            std::fprintf(stderr, "hanvel-synth: no clip named %s\n", name.c_str());
            return 2;
        }
    // The names are taken as given, so a repeated one is rendered and counted twice.
    if (!only.empty()) names = only;
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "hanvel-synth: cannot create %s: %s\n", out.c_str(),
                     ec.message().c_str());
        return 1;
    }
    for (const auto& name : names) {
        synth::Clip clip = synth::Render(name);
        auto bytes = synth::EncodeWav(clip.samples, synth::kSampleRate);
        auto path = std::filesystem::path(out) / (name + ".wav");
        auto tmp = path;
        // Appends to the file name without a separator, giving "Win.wav.tmp" beside "Win.wav".
        // Staying in the same folder lets the rename replace the file without copying.
        tmp += ".tmp";
        {
            // The inner block closes the stream before the rename below.
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()));
            // A failed open or write leaves the stream in a failed state that flush does not
            // clear, so this one test covers opening, writing and flushing.
            if (!f.flush()) {
                std::fprintf(stderr, "hanvel-synth: cannot write %s\n", tmp.c_str());
                return 1;
            }
        }
        // Replaces an earlier clip only after the new one is fully written, so a failed write
        // leaves the old WAV as it was.
        std::filesystem::rename(tmp, path, ec);
        if (ec) {
            std::fprintf(stderr, "hanvel-synth: cannot write %s: %s\n", path.c_str(),
                         ec.message().c_str());
            return 1;
        }
    }
    std::printf("%zu clips written to %s\n", names.size(), out.c_str());
    return 0;
}
