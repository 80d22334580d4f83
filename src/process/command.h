// The command protocol of system_ and sh_.
#pragma once

// Runs `shell shell_name -c command` and waits for it, the caller ignoring
// SIGINT and SIGQUIT and blocking SIGCHLD meanwhile; the command starts with
// the caller's own dispositions and mask. The wait status unchanged, 127 x
// 256 when the shell cannot run, or -1 with errno set when no process could
// be created or waited for. Commands may run on several threads at once: the
// dispositions come back when the last of them ends, each thread's mask when
// its own command does.
int run_command(const char* shell, const char* shell_name, const char* command);
