select a.b, 'x y' as "Q" from nm_incap i -- note
where i.cod_empr = :emp and x <= 5-3 /* c */ order by 1