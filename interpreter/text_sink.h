// velk interpreter: where a script's output and diagnostics go (the sinks
// are part of the embedding interface).
#pragma once

#include "velk/sinks.h"
