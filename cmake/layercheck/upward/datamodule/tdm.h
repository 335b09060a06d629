#pragma once
// A data-module header.
