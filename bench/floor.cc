// plumbline_floor: the least that any run of plumbline does. The command's
// three patterns are compiled before main, from the same texts with the same
// options (this program is linked with the same code, so it runs the same
// start-up), and main only checks that they compiled. No run of the command
// can start faster; tools/bench times the typical run against this.
#include "drift.h"
#include "requirements.h"
#include "roadmap.h"

int main() {
  return plumbline::milestoneCompleteRe.ok() && plumbline::reqRowRe.ok() &&
                 plumbline::phaseTokenRe.ok()
             ? 0
             : 2;
}
