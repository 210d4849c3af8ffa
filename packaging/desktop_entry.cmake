# SPDX-License-Identifier: GPL-3.0-or-later
# velkaro_write_desktop_entry(TEMPLATE OUTPUT BINDIR): writes a desktop entry
# whose Exec and TryExec name the launcher in BINDIR by its absolute path, so a
# prefix that is not on PATH works too. Used at configure time (for the checks)
# and at install time (where the real prefix is known).
function(velkaro_write_desktop_entry template output bindir)
  set(launcher "${bindir}/velkaro-launch")
  # Exec quoting of the desktop entry rules: one double-quoted argument with
  # ", `, $ and \ escaped, % doubled; then the string escape of \ on top.
  string(REPLACE "\\" "\\\\" quoted "${launcher}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\`" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  string(REPLACE "\\" "\\\\" VELKARO_DESKTOP_EXEC "\"${quoted}\"")
  string(REPLACE "\\" "\\\\" VELKARO_DESKTOP_TRYEXEC "${launcher}")
  configure_file("${template}" "${output}" @ONLY)
endfunction()
