/* The floor of a one-line run: the reads and writes that a conversion of a
 * one-line text cannot do without, and nothing else. It reads the checksum
 * file, sums every byte of the program file, looks at the manual's
 * presence, reads the pager stub and the source, writes the pager file (the
 * stub, one 80-character record per line, ESC) to a temporary file beside
 * the target, flushed to the disk when an older target is there, and
 * renames it over the target, and writes a report to stdout.
 * As a dialogue run (-d) it also reads the settings file KALVISTO.CFG of the
 * current folder and writes it back the same way, and its report is a
 * screen of text.
 *
 *   floor [-d] PROGRAM-FOLDER SOURCE TARGET
 *
 * The companion files are taken from PROGRAM-FOLDER. Exit code 0, or 1 with
 * a message.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

/* The program file is read in blocks of this size, as the self-test reads it. */
#define SUM_BLOCK (64 * 1024)
#define RECORD 80
#define SETTINGS_RECORD 163

static int fail(const char *what, const char *path) {
  fprintf(stderr, "floor: %s: %s\n", what, path);
  return 1;
}

/* The whole of a small file into buf; its length, or -1. */
static long read_small(const char *path, char *buf, size_t room) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  size_t len = 0;
  ssize_t got;
  while (len < room && (got = read(fd, buf + len, room - len)) > 0) len += (size_t)got;
  close(fd);
  return (long)len;
}

/* Writes data to a new file beside path and renames it over path, as the
 * program replaces a file: an unnamed file in the target's folder, written,
 * flushed to the disk when it replaces an older file (a new name puts
 * nothing of the user's at stake), linked in under a unique name and
 * renamed over the old one; a named temporary file where the file system
 * has no unnamed ones. */
static int replace_file(const char *path, const char *data, size_t len, mode_t mode) {
  char dir[4096], tmp[4096 + 32];
  struct stat old;
  int older = stat(path, &old) == 0;
  snprintf(dir, sizeof dir, "%s", path);
  char *slash = strrchr(dir, '/');
  if (slash)
    *slash = '\0';
  else
    snprintf(dir, sizeof dir, ".");
  snprintf(tmp, sizeof tmp, "%s/.floor-%ld", dir, (long)getpid());
  int fd = open(dir, O_RDWR | O_TMPFILE | O_CLOEXEC, 0666);
  int unnamed = fd >= 0;
  if (!unnamed) fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  int ok = fchmod(fd, mode) == 0;
  for (size_t done = 0; ok && done < len;) {
    ssize_t put = write(fd, data + done, len - done);
    ok = put > 0;
    if (ok) done += (size_t)put;
  }
  ok = ok && (!older || fsync(fd) == 0);
  if (ok && unnamed) {
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    ok = linkat(AT_FDCWD, self, AT_FDCWD, tmp, AT_SYMLINK_FOLLOW) == 0;
  }
  ok = close(fd) == 0 && ok;
  ok = ok && rename(tmp, path) == 0;
  if (!ok) unlink(tmp);
  return ok ? 0 : -1;
}

int main(int argc, char **argv) {
  int dialogue = argc == 5 && strcmp(argv[1], "-d") == 0;
  if (argc != 4 + dialogue) {
    fprintf(stderr, "usage: floor [-d] PROGRAM-FOLDER SOURCE TARGET\n");
    return 2;
  }
  const char *dir = argv[1 + dialogue], *source = argv[2 + dialogue], *target = argv[3 + dialogue];
  char path[4096];
  static char small[64 * 1024];

  /* The checksum file, then the program file's length, date and byte sum. */
  snprintf(path, sizeof path, "%s/KALVISTO.XXX", dir);
  if (read_small(path, small, sizeof small) < 0) return fail("cannot read", path);
  snprintf(path, sizeof path, "%s/kalvisto", dir);
  struct stat st;
  if (stat(path, &st) != 0) return fail("cannot find", path);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("cannot read", path);
  static uint8_t block[SUM_BLOCK];
  uint32_t sum = 0;
  ssize_t got;
  while ((got = read(fd, block, sizeof block)) > 0)
    for (ssize_t i = 0; i < got; ++i) sum += block[i];
  close(fd);

  /* The manual must be there; the settings of a dialogue may be. */
  snprintf(path, sizeof path, "%s/kalvisto.doc", dir);
  if (stat(path, &st) != 0) return fail("cannot find", path);
  static char settings[4096];
  long settings_len = dialogue ? read_small("KALVISTO.CFG", settings, sizeof settings) : 0;

  /* The source's size and its drive's free space, then the stub and the source. */
  if (stat(source, &st) != 0) return fail("cannot find", source);
  struct statvfs vfs;
  if (statvfs(".", &vfs) != 0) return fail("no free space known", ".");
  static char stub[4096];
  snprintf(path, sizeof path, "%s/kalvisto.ovl", dir);
  long stub_len = read_small(path, stub, sizeof stub);
  if (stub_len < 0) return fail("cannot read", path);
  long text_len = read_small(source, small, sizeof small);
  if (text_len < 0) return fail("cannot read", source);

  /* The pager file: the stub, a record for each line, ESC. */
  static char pager[sizeof stub + sizeof small + RECORD + 1];
  size_t len = (size_t)stub_len;
  memcpy(pager, stub, len);
  for (long at = 0; at < text_len;) {
    long end = at;
    while (end < text_len && small[end] != '\r' && small[end] != '\n') ++end;
    size_t n = (size_t)(end - at) < RECORD - 1 ? (size_t)(end - at) : RECORD - 1;
    memset(pager + len, ' ', RECORD);
    memcpy(pager + len + 1, small + at, n);
    len += RECORD;
    if (end < text_len && small[end] == '\r') ++end;
    if (end < text_len && small[end] == '\n') ++end;
    at = end;
  }
  pager[len++] = 27;
  if (replace_file(target, pager, len, 0644) != 0) return fail("cannot write", target);

  /* A dialogue writes its settings back whole and leaves a screen of text;
   * a command reports in a line. */
  char report[25 * 81 + 200];
  size_t at = 0;
  if (dialogue) {
    if (settings_len < SETTINGS_RECORD) {
      memset(settings, 0, SETTINGS_RECORD);
      settings_len = SETTINGS_RECORD;
    }
    if (replace_file("KALVISTO.CFG", settings, (size_t)settings_len, 0644) != 0) return fail("cannot write", "KALVISTO.CFG");
    for (int row = 0; row < 10; ++row) at += (size_t)snprintf(report + at, sizeof report - at, "%79s\n", "");
  }
  at += (size_t)snprintf(report + at, sizeof report - at, "%s: %zu bytes, sum %08x\n", target, len, sum);
  fwrite(report, 1, at, stdout);
  return 0;
}
