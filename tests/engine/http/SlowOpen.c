/* A shared library that takes half a second to open: it stands for a libcurl whose start-up (TLS
   settings, Kerberos, LDAP) is slow, so that a test can end while a load is under way. */
#include <time.h>

__attribute__((constructor)) static void OpenSlowly(void)
{
    struct timespec t = { 0, 500 * 1000 * 1000 };
    nanosleep(&t, 0);
}
