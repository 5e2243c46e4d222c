// The bytes of a sound file as libsndfile reads them: through callbacks over
// the reader's descriptor, at a position of the reader's own, so that a read
// that fails (an I/O error, a descriptor gone) is known here. libsndfile
// hands such a failure on as the end of the data, and some of its decoders
// (IMA ADPCM, G.72x) make up silence for the rest, as if the read had worked.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

struct SoundFileBytes {
  int fd = -1;
  std::string path;  // as opened, for the test seam
  int64_t position = 0;
  // The errno of the first read that failed; 0 none.
  int failure = 0;
  // Set once the header has been read: only the reads after the open can
  // be made to fail by the test seam.
  bool opened = false;
};

// The callbacks; their user data is a SoundFileBytes.
SF_VIRTUAL_IO* SoundFileByteCallbacks();
