#include "rtl/date_time.h"
