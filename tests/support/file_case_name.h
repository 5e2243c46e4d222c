// A parameterised test's name from its case's file name: gtest names take
// no dots, so "pcm16.wav" becomes "pcm16_wav".
#pragma once

#include <string>

struct FileCaseName {
  template <class Info>
  std::string operator()(const Info& info) const {
    std::string name = info.param.name;
    for (char& ch : name)
      if (ch == '.') ch = '_';
    return name;
  }
};
