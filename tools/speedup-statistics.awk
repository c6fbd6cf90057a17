# Reads the out_runs.csv files of several rounds (one file per round, in
# order) and works out the pi speed-ups three ways from the same recorded runs:
# the first serial run over the mean of the parallel runs, mean over mean, and
# median over median. For each: the lowest and highest 2-thread cell of 300000
# steps and more over all rounds, the widest spread of one such cell across the
# rounds, and the highest pi cell of any size and team.
#
# Each file's columns are found by name in its own header line, whatever their
# order, so files of every layout read alike; a file without a column these
# figures need is named on standard error, with status 1.
BEGIN { FS = "," }
FNR == 1 {
    ++round
    split("", column)
    for (i = 1; i <= NF; i++) column[$i] = i
    nbNeeded = split("benchmark size nbThreads seconds", needed, " ")
    for (i = 1; i <= nbNeeded; i++) {
        if (!(needed[i] in column)) {
            printf "%s: no column \"%s\" in the header \"%s\"\n", FILENAME, needed[i], $0 > "/dev/stderr"
            failed = 1
            exit 1
        }
    }
    next
}
$column["benchmark"] == "pi" {
    size = $column["size"]; team = $column["nbThreads"]; seconds = $column["seconds"]
    key = round SUBSEP size SUBSEP team
    runs[key] = (key in runs) ? runs[key] " " seconds : seconds
    if (team > 1) cells[size SUBSEP team] = 1
}
function mean(list,    values, n, i, sum) {
    n = split(list, values, " ")
    for (i = 1; i <= n; i++) sum += values[i]
    return sum / n
}
function median(list,    values, n, i, j, t) {
    n = split(list, values, " ")
    for (i = 1; i <= n; i++)
        for (j = i + 1; j <= n; j++)
            if (values[j] < values[i]) { t = values[i]; values[i] = values[j]; values[j] = t }
    return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
}
function first(list,    values) {
    split(list, values, " ")
    return values[1]
}
function speedUp(method, serialRuns, parallelRuns) {
    if (method == 1) return first(serialRuns) / mean(parallelRuns)
    if (method == 2) return mean(serialRuns) / mean(parallelRuns)
    return median(serialRuns) / median(parallelRuns)
}
END {
    if (failed) exit 1
    name[1] = "one serial run / mean of five"
    name[2] = "mean of five / mean of five"
    name[3] = "median of five / median of five"
    printf "%-32s %7s %8s %14s %16s\n", "pi speed-up as", "lowest", "highest", "widest spread", "highest pi cell"
    for (method = 1; method <= 3; method++) {
        lowest = 1e9; highest = 0; widest = 0; highestAny = 0
        for (cell in cells) {
            split(cell, part, SUBSEP)
            size = part[1]; team = part[2]
            cellLow = 1e9; cellHigh = 0
            for (r = 1; r <= round; r++) {
                s = speedUp(method, runs[r SUBSEP size SUBSEP 1], runs[r SUBSEP size SUBSEP team])
                if (s > highestAny) highestAny = s
                if (team != 2 || size < 300000) continue
                if (s < lowest) lowest = s
                if (s > highest) highest = s
                if (s < cellLow) cellLow = s
                if (s > cellHigh) cellHigh = s
            }
            if (team == 2 && size >= 300000 && cellHigh - cellLow > widest) widest = cellHigh - cellLow
        }
        printf "%-32s %7.2f %8.2f %14.2f %16.2f\n", name[method], lowest, highest, widest, highestAny
    }
}
