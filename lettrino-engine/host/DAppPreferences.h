// The track-change options behind the program's preferences handle; the document takes them over
// only when the program sets them on it.
#pragma once

#include "lettrino-engine/model/DTrackChangeOptions.h"

namespace lettrino {

class DAppPreferences {
 public:
  DAppPreferences() = default;
  DAppPreferences(const DAppPreferences&) = delete;
  DAppPreferences& operator=(const DAppPreferences&) = delete;

  // Copies the options in; null changes nothing.
  void SetTrackChangeOptions(const DTrackChangeOptions* options) {
    if (options != nullptr) trackChangeOptions.Copy(*options);
  }
  const DTrackChangeOptions& GetTrackChangeOptions() const { return trackChangeOptions; }
  DTrackChangeOptions& GetTrackChangeOptions() { return trackChangeOptions; }

 private:
  DTrackChangeOptions trackChangeOptions;
};

}  // namespace lettrino
