#pragma once
// The files a user hands the tool: read whole, with a message that says what is wrong in the
// user's words when a file cannot be read or is not what the command takes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lf::cli {

// Reads the whole file; false with `error` set: "cannot read m.swf: No such file or directory",
// "m.swf is a folder, not a file", "cannot read m.swf: Permission denied".
// `progress` hears of the bytes read so far and the file's size as the reading goes on.
bool ReadInputFile(const std::string& path, std::string& bytes, std::string& error,
                   const std::function<void(uint64_t done, uint64_t total)>& progress = {});

// Whether the file can be opened for reading, with the same messages, without reading it.
bool CanReadFile(const std::string& path, std::string& error);

// What the bytes are when they are something else than what the command takes, named by their
// signature: "is empty", "is a PNG picture", "is a Flash video (FLV)", ...; empty when the
// signature is none of those the tool knows.
std::string KindOfFile(std::string_view bytes);

// Whether the bytes start as a movie does: FWS, CWS or ZWS.
bool HasMovieSignature(std::string_view bytes);

// The message for a file that should have been a movie: "m.swf is a PNG picture, not a SWF
// movie", "m.swf is empty", "m.swf is not a SWF movie (no FWS, CWS or ZWS signature)".
std::string NotAMovie(const std::string& path, std::string_view bytes);

}  // namespace lf::cli
