#pragma once
// A simulator source whose offset space is the whole content of a file of
// exactly 65,536 bytes, read anew at every exchange.

#include <string>

#include "flightdata/SimFsuipc.h"

class TOffsetImage : public ISimSource {
 public:
  explicit TOffsetImage(std::string path);

  // The file exists and holds exactly 65,536 bytes.
  bool Present() override;
  // False when the file cannot be read whole or has another size (also when
  // it changes size while being read); the space then holds anything.
  bool Fill(TOffsetSpace& space) override;

 private:
  std::string path_;
};
