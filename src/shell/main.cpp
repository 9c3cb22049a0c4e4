// The program entry. The program shell is wired here once it exists; until then the
// executable starts and ends.
int main() { return 0; }
