// QELVO Tools: the desktop program.
#include "app.h"

int main(int argc, char** argv) {
    return qelvo::desktop::runDesktop(argc, argv, qelvo::shell::productViews());
}
