// The door's one record of its run's state.
#include "verifier.h"

verifier_run_record verifier_run;
