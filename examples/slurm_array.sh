#!/usr/bin/env bash
# A sweep as a Slurm job array: each task is one run of study_run.sh, with
# its own value of NU. Slurm sends SIGUSR1 two minutes before the time
# limit; flowsim then writes its checkpoint after the current cycle and
# ends (status 138), and the task puts itself back in the queue, to go on
# from the checkpoint when it runs again.
#
#   sbatch examples/slurm_array.sh
#   python3 examples/gather_summaries.py runs > sweep.csv
#
#SBATCH --job-name=flowsim-sweep
#SBATCH --array=0-3
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=4
#SBATCH --time=00:30:00
#SBATCH --signal=B:USR1@120
#SBATCH --requeue
#SBATCH --open-mode=append
#SBATCH --output=runs/slurm-%A_%a.out
set -u
values=(.001 .0008 .0005 .0004)
NU=${values[${SLURM_ARRAY_TASK_ID:-0]}]}
here=${SLURM_SUBMIT_DIR:-$PWD}/examples
# The signal goes to this shell (B:); it hands it on to flowsim, which runs
# in the background so that the shell can take the signal at once.
"$here/study_run.sh" runs "${SETUP:-CYLINDER}" "${UNTIL:-2}" "NU=$NU" &
child=$!
trap 'kill -USR1 $(pgrep -P $child) 2>/dev/null' USR1
wait $child
status=$?
# wait returns early when the trap runs: wait for the run itself.
while kill -0 $child 2>/dev/null; do
  wait $child
  status=$?
done
done_file="runs/${SETUP:-CYLINDER}_NU=$NU/done"
if [ ! -f "$done_file" ] && [ -n "${SLURM_JOB_ID:-}" ]; then
  scontrol requeue "${SLURM_ARRAY_JOB_ID}_${SLURM_ARRAY_TASK_ID}"
fi
exit $status
