#include "printout/model.h"
