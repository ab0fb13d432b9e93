// Sets the decimal and thousand separators for one test and puts the process's back after it.
#pragma once

#include "rtl/sys_utils.h"

namespace zn {

class TSeparatorsGuard {
 public:
  TSeparatorsGuard(char decimal, char thousand) : saved_(FormatSettings()) {
    FormatSettings().DecimalSeparator = decimal;
    FormatSettings().ThousandSeparator = thousand;
  }
  ~TSeparatorsGuard() { FormatSettings() = saved_; }
  TSeparatorsGuard(const TSeparatorsGuard&) = delete;
  TSeparatorsGuard& operator=(const TSeparatorsGuard&) = delete;

 private:
  TFormatSettings saved_;
};

}  // namespace zn
