// velk run-time machinery: the heartbeat; the page provides `velk_heartbeat`
// (see web/module_imports.js).
#include "runtime/heartbeat.h"

extern "C" void velk_heartbeat();

namespace velk::heartbeat {

int evaluations_left = evaluations_per_beat;

void beat() {
    evaluations_left = evaluations_per_beat;
    velk_heartbeat();
}

}  // namespace velk::heartbeat
