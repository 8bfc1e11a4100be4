#!/bin/sh
# Stand-in for the Outlook companion: records its arguments, one a line, in
# $RP_COMPANION_RECORD and ends with $RP_COMPANION_EXIT (0 unless set).
# With RP_COMPANION_HANG set it never ends.
for a in "$@"; do printf '%s\n' "$a"; done > "${RP_COMPANION_RECORD:-/dev/null}"
echo "companion output"
if [ -n "$RP_COMPANION_HANG" ]; then exec sleep 600; fi
if [ "${RP_COMPANION_EXIT:-0}" != 0 ]; then echo "companion failed" >&2; fi
exit "${RP_COMPANION_EXIT:-0}"
