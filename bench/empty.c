/* empty: a program that does nothing, built and linked as the command is
 * (the same hardening, -static-pie). tools/bench times the command's
 * start-up against it: no run of the command can start faster. */
int main(void) { return 0; }
