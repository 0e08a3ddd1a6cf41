#pragma once
// Plug-in libraries as the engine reaches them: finding a plug-in's library by media mode and
// calling its RunTimeExecute export on a worker thread. Empty until plug-in calls are built.
namespace pkw {

class IPlugins {
 public:
  virtual ~IPlugins() = default;
};

}  // namespace pkw
