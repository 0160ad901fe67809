#include "StreamGenerator.h"
