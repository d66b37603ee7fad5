#pragma once
// The image movie builder: a one-frame movie showing a JPEG picture at its own size.
//
// One movie is built at a time in a process-wide slot; character identifiers come from a
// process-wide counter that starts at 0 (the first character gets 1) and goes back to 0 only
// after a file has been written. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace lf::swf::image_movie {

// The frame size fields of the header are fixed at 16 signed bits: 1638 pixels is 32760 twips.
constexpr int kMaxSide = 1638;

// Starts a new, empty movie in the slot.
void Begin();
// Appends a SetBackgroundColor tag (colour value: red in the low byte).
void SetBackground(uint32_t colour);
// Appends a DefineBitsJPEG2 tag with the file's bytes and a DefineShape tag drawing it at (x, y)
// with the given size in pixels; returns the shape's identifier. Returns 0 and appends nothing
// when the file cannot be read, or when the position or size lies outside 0..kMaxSide pixels.
uint16_t AddPicture(const std::string& jpegPath, int x, int y, int width, int height);
// Appends a PlaceObject2 tag; identifier 0 places nothing new (only the move flag is set).
void Place(uint16_t characterId, uint16_t depth);
// Appends `count` ShowFrame tags.
void ShowFrames(int count);
// The movie as a file image: header (version 4, the frame size as a 16-bit RECT), the tags, End.
// Empty with a message in *error when the size or rate is out of range.
std::vector<uint8_t> Serialize(int width, int height, int frameRate, std::string* error = nullptr);
// Creates or overwrites the file and writes the movie in one pass, then sets the identifier
// counter back to 0. When the size or rate is out of range, or the file cannot be created or
// written, returns false with a message in *error, and the counter keeps its value.
bool Write(const std::string& outPath, int width, int height, int frameRate, std::string* error = nullptr);
// Discards the movie.
void End();

// The identifier most recently handed out (0 at program start and after a written file).
uint16_t LastCharacterId();
// Back to the program-start state: empty slot, counter 0. For tests.
void ResetForTesting();

}  // namespace lf::swf::image_movie

namespace lf::swf {

// Writes the one-frame movie that shows the picture: white background, the picture at (0, 0)
// with its own size, placed at depth 1, one frame, rate 10. False with a message in *error.
bool WriteImageMovie(const std::string& jpegPath, const std::string& outPath, std::string* error);

// The same movie as bytes; empty with a message in *error.
std::vector<uint8_t> ImageMovie(const std::string& jpegPath, std::string* error);

}  // namespace lf::swf
