#pragma once
// Web media as the engine reaches it: downloads with progress and cancel, and the media
// threads that fetch, extract and copy media blocks. Empty until web media is built.
namespace pkw {

class IDownloads {
 public:
  virtual ~IDownloads() = default;
};

}  // namespace pkw
