#include "KvCurFuncLibs.h"
