#include "printout/readers.h"
