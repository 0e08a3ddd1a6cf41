#pragma once
// A streaming decoder of raw deflate data (the body of a ZIP entry or of a zlib stream). Input
// comes in pieces of any size; output is made into the decoder's own buffer, which also keeps
// the 32 KB a match may reach back into, and handed out a piece at a time. A stream that breaks a
// rule of the format is refused at the point zlib refuses it, with zlib's reason.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace winlib {

class Inflater {
 public:
  enum class Result {
    NeedInput,  // all input was taken; the stream goes on
    NeedRoom,   // the next byte would pass the room the call allowed (or the buffer's end)
    End,        // the last block ended; the rest of the input follows the stream
    Damaged,    // the stream breaks a rule; Error() says which
  };

  Inflater();
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Starts a new stream.
  void Reset();

  // Decodes from `in` until the input is used up, `room` more bytes were made, the stream ends
  // or breaks a rule. With no room left it still reads what the stream says up to its next byte,
  // so damage before that byte is reported. The bytes made are Output() until the next call.
  Result Run(const uint8_t* in, size_t size, size_t room = SIZE_MAX);

  // Bytes of the last call's input taken: at End, up to the stream's last byte.
  size_t Consumed() const { return consumed_; }
  const uint8_t* Output() const { return outStart_; }
  size_t OutputSize() const { return static_cast<size_t>(out_ - outStart_); }
  // Why the stream was refused (zlib's words), after Damaged.
  const char* Error() const { return error_; }

  struct Code;  // a prefix code and its lookup table

 private:
  enum class Mode {
    Header,
    StoredLength,
    Stored,
    Table,
    CodeLengths,
    Lengths,
    Codes,
    Literal,
    Distance,
    Match,
    Done,
    Bad
  };

  // What a step answers when it is done and the next mode goes on (Done then ends the stream).
  static constexpr Result kStepDone = Result::End;

  Result Step();
  Result Fail(const char* why);
  bool Need(unsigned n);
  uint32_t Take(unsigned n);
  int Peek(const Code& code, unsigned& length);
  Result StoredLength();
  Result Stored();
  Result Table();
  Result CodeLengths();
  Result Lengths();
  Result Codes();
  Result Distance();
  Result Match();
  bool Fast();
  void BlockEnd() { mode_ = last_ ? Mode::Done : Mode::Header; }

  std::unique_ptr<uint8_t[]> buffer_;
  std::unique_ptr<Code[]> codes_;  // literals, distances, code lengths, fixed literals, fixed distances
  const Code* literals_ = nullptr;
  const Code* distances_ = nullptr;

  // This call's input and output.
  const uint8_t* next_ = nullptr;
  const uint8_t* inEnd_ = nullptr;
  uint8_t* outStart_ = nullptr;
  uint8_t* out_ = nullptr;
  uint8_t* outEnd_ = nullptr;
  size_t consumed_ = 0;

  // The stream's state between calls.
  Mode mode_ = Mode::Header;
  uint64_t bits_ = 0;   // unread bits, the next one lowest; nothing above count_
  unsigned count_ = 0;  // below 8 between calls, but while a step waits for input
  bool last_ = false;
  unsigned have_ = 0;  // code lengths read so far
  unsigned literalCount_ = 0, distanceCount_ = 0, lengthCount_ = 0;
  uint8_t lengths_[286 + 30] = {};
  uint32_t stored_ = 0;  // bytes left of a stored block
  unsigned length_ = 0;  // of the match or, in Literal, the byte waiting for room
  unsigned distance_ = 0;
  const char* error_ = nullptr;
};

}  // namespace winlib
