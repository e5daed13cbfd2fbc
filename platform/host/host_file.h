// Host file services the platform base needs.
#pragma once
#include <cstdio>

void host_file_commit(FILE* f);  // pushes the stream's written data to disk
