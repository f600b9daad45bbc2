#!/bin/sh
# The test stage of velkarn-cli filter as a command for Spark's RDD.pipe():
# each line of standard input names one input of the job, its number and its
# path apart by a TAB ("3<TAB>/shared/ct/2027-01-04/c.txt"); the records of
# every input go to standard output, in the order of the lines. An input
# velkarn-cli cannot read stops the command with its message and status.
#
# usage: velkarn-stage-test.sh VELKARN_CLI [filter options...]
# pipe() starts the command without a shell, with only the variables it is
# given, so name velkarn-cli by its path and give the settings as options
# (--defaults or --settings FILE, --words FILE, ...).
cli=$1
shift
tab=$(printf '\t')
while IFS=$tab read -r number path; do
    "$cli" filter --stage=test --input-number="$number" "$@" -- "$path" || exit
done
