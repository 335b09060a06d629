// Declines the people of a JSON file with petrovich's own JavaScript, for the comparison of
// tst_padeg: node petrovich.js <package folder> <requests.json>; each request is
// {gender, last, first, middle, case} (absent parts left out) and the answer, on standard
// output, is a JSON list of the declined "last first middle" texts in the same order.
"use strict";
const fs = require("fs");
const petrovich = require(process.argv[2]);
const requests = JSON.parse(fs.readFileSync(process.argv[3], "utf8"));
const answers = requests.map((r) => {
    const person = { gender: r.gender };
    for (const part of ["last", "first", "middle"]) {
        if (r[part] !== undefined) person[part] = r[part];
    }
    const declined = petrovich(person, r.case);
    return ["last", "first", "middle"]
        .filter((part) => declined[part] !== undefined)
        .map((part) => declined[part])
        .join(" ");
});
process.stdout.write(JSON.stringify(answers));
