/* floor: the least a conversion can cost, for the benchmark to measure the
 * programs against. It reads its input whole and writes a file of the size
 * of the program's output; with -t it first stages every data block of the
 * tape in a file of its own in the current directory (the 20-byte record
 * and the payload), reads each back and removes it, the staging a tape
 * conversion cannot do without.
 *
 *   floor [-t] INPUT OUTPUT SIZE
 *
 * The output holds the input's bytes, then zeros up to SIZE. Status 0, or 1
 * with a line on standard error when a file cannot be read or written. */
#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kRecordSize = 20, kMaxStaged = 128 };

static int Fail(const char* what) {
  perror(what);
  return 1;
}

/* Writes all `size` bytes of `bytes` to a new file `path`; 0 or -1. */
static int WriteWhole(const char* path, const uint8_t* bytes, size_t size) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return -1;
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n <= 0) {
      close(fd);
      return -1;
    }
    done += (size_t)n;
  }
  return close(fd);
}

/* Reads the whole of `path` into `bytes` (room for `room`); its length, or
 * -1. */
static long ReadWhole(const char* path, uint8_t* bytes, size_t room) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return -1;
  size_t got = 0;
  for (ssize_t n; got < room && (n = read(fd, bytes + got, room - got)) != 0; got += (size_t)n) {
    if (n < 0) {
      close(fd);
      return -1;
    }
  }
  close(fd);
  return (long)got;
}

/* Stages the data blocks (flag byte not 0) of the tape in `tape`, reads
 * them back and removes them; 0 or -1. */
static int Stage(const uint8_t* tape, size_t size) {
  static uint8_t staged[kRecordSize + 65536];
  char names[kMaxStaged][16];
  int count = 0;
  for (size_t at = 0; at + 2 <= size && count < kMaxStaged;) {
    const size_t length = (size_t)tape[at] | (size_t)tape[at + 1] << 8;
    const uint8_t* block = tape + at + 2;
    at += 2 + length;
    if (at > size) break;
    if (length < 2 || block[0] == 0) continue;
    const size_t payload = length - 2;
    memset(staged, 0, kRecordSize);
    memcpy(staged + kRecordSize, block + 1, payload);
    snprintf(names[count], sizeof names[count], "_FL%04X_.@@@", (unsigned)count);
    if (WriteWhole(names[count], staged, kRecordSize + payload) != 0) return -1;
    ++count;
  }
  for (int k = 0; k < count; ++k) {
    if (ReadWhole(names[k], staged, sizeof staged) < 0) return -1;
  }
  for (int k = 0; k < count; ++k) {
    if (unlink(names[k]) != 0) return -1;
  }
  return 0;
}

int main(int argc, char** argv) {
  const int tape = argc > 1 && strcmp(argv[1], "-t") == 0;
  if (argc != 4 + tape) {
    fputs("usage: floor [-t] INPUT OUTPUT SIZE\n", stderr);
    return 2;
  }
  const char* input = argv[1 + tape];
  const char* output = argv[2 + tape];
  const size_t size = (size_t)strtoul(argv[3 + tape], NULL, 10);

  struct stat info;
  if (stat(input, &info) != 0) return Fail(input);
  const size_t input_size = (size_t)info.st_size;
  uint8_t* bytes = calloc(input_size > size ? input_size : size, 1);
  if (bytes == NULL) return Fail("calloc");
  if (ReadWhole(input, bytes, input_size) != (long)input_size) return Fail(input);
  if (tape && Stage(bytes, input_size) != 0) return Fail("staging");
  if (WriteWhole(output, bytes, size) != 0) return Fail(output);
  free(bytes);
  return 0;
}
