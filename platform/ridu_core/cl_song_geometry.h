#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace CL {

// First tick and end tick of a song (the end is the larger of the song length and the audio end), in ticks.
struct SongBounds {
    uint32_t firstTick = 0;
    uint32_t endTick = 0;

    bool operator==(const SongBounds&) const = default;
};

// A bar label and beat number (1 = the bar's first beat).
struct BarBeatLabel {
    std::string bar;
    uint32_t beat = 0;

    bool operator==(const BarBeatLabel&) const = default;
};

// What the changelog editor knows of the show's songs. The player engine gives the editor one of these
// (Editor::SetSongGeometry) so that the editor can refuse events outside a song and suggest ids made of bar
// and beat. Called on the thread that calls the editor (the GUI thread), synchronously, from inside editor
// calls; an implementation must not call back into the editor.
class SongGeometryProvider {
public:
    virtual ~SongGeometryProvider();

    // Nothing when the show has no such song.
    virtual std::optional<SongBounds> GetSongBounds(const std::string& song) const = 0;
    // The bar and beat at or before the tick; nothing for an unknown song or a tick before the first beat.
    virtual std::optional<BarBeatLabel> GetBarBeatAt(const std::string& song, uint32_t tick) const = 0;
};

// A provider filled from tables: per song, its bounds and its beats in ascending tick order.
class SongGeometryTable final : public SongGeometryProvider {
public:
    struct Beat {
        uint32_t tick = 0;
        std::string bar;
        uint32_t beat = 0;
    };

    // Adds or replaces a song. Beats must be in ascending tick order (equal ticks allowed), else
    // std::invalid_argument.
    void SetSong(const std::string& song, SongBounds bounds, std::vector<Beat> beats);
    void RemoveSong(const std::string& song);

    std::optional<SongBounds> GetSongBounds(const std::string& song) const override;
    std::optional<BarBeatLabel> GetBarBeatAt(const std::string& song, uint32_t tick) const override;

private:
    struct Song {
        SongBounds bounds;
        std::vector<Beat> beats;
    };
    std::map<std::string, Song> songs_;
};

}  // namespace CL
