#include "rtl/sys_utils.h"
