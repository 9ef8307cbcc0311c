#!/bin/bash
# run-programs.sh as a new user calls it, from a folder of their own with a document named relative
# to it: the program must be started in that folder with the name as given, so that it finds the
# document. The script runs from a copy of the repository's top with setup.sh and the program
# replaced by stand-ins (nothing is built; the stand-in reports its folder and whether the named
# file is there).
#   run-programs-test.sh <repository top> <scratch folder> <program> <document suffix>
set -euo pipefail
top=$1
scratch=$2
program=$3
suffix=$4
rm -rf "$scratch"
mkdir -p "$scratch/repo/build/run/$program" "$scratch/caller/sub"
cp "$top/run-programs.sh" "$scratch/repo/"
# The set-up stand-in counts its runs.
printf '#!/bin/bash\necho run >> "%s/set-up-runs"\n' "$scratch" > "$scratch/repo/setup.sh"
cat > "$scratch/repo/build/run/$program/$program" <<'STANDIN'
#!/bin/bash
echo "folder $PWD"
for name in "$@"; do
  if [ -f "$name" ]; then echo "found $name"; else echo "missing $name"; fi
done
STANDIN
chmod +x "$scratch/repo/build/run/$program/$program"
touch "$scratch/caller/sub/document with blanks.$suffix" "$scratch/caller/plain.$suffix"

cd "$scratch/caller"
status=0
for name in "plain.$suffix" "sub/document with blanks.$suffix" "./plain.$suffix" "$scratch/caller/plain.$suffix"; do
  got=$(bash ../repo/run-programs.sh "$program" "$name")
  expected=$(printf 'folder %s\nfound %s' "$scratch/caller" "$name")
  if [ "$got" != "$expected" ]; then
    echo "for \"$name\": got"
    echo "$got"
    status=1
  fi
done
# Set-up ran once, the first time; it runs again when a source file changed, and when it failed.
set_up_runs() { wc -l < "$scratch/set-up-runs"; }
if [ "$(set_up_runs)" -ne 1 ]; then
  echo "set-up ran $(set_up_runs) times for four starts of a built tree"
  status=1
fi
sleep 1
touch "$scratch/repo/setup.sh"
bash ../repo/run-programs.sh "$program" "plain.$suffix" > /dev/null
if [ "$(set_up_runs)" -ne 2 ]; then
  echo "set-up did not run after a source file changed"
  status=1
fi
printf '#!/bin/bash\necho run >> "%s/set-up-runs"\nexit 1\n' "$scratch" > "$scratch/repo/setup.sh"
bash ../repo/run-programs.sh "$program" "plain.$suffix" > /dev/null 2>&1 && status=1
printf '#!/bin/bash\necho run >> "%s/set-up-runs"\n' "$scratch" > "$scratch/repo/setup.sh"
bash ../repo/run-programs.sh "$program" "plain.$suffix" > /dev/null
if [ "$(set_up_runs)" -ne 4 ]; then
  echo "set-up did not run again after it failed"
  status=1
fi
echo "run-programs.sh $program: documents named relative to the caller's folder checked"
exit $status
